import QtQuick
import QtQuick.Controls
import Tarnwick

// The account on this device: its card, the devices that share it, sign-in or sign-out, and
// the legal links with account deletion. Every section follows the account holder by itself.
Rectangle {
    id: page

    property int navigatorId: 0
    property string screenName

    color: Theme.pageGrey

    UserCenterModel {
        id: center
    }

    Component.onCompleted: center.pageShown()

    // A section that fades its new content in when the account changes.
    component FadingSection: Column {
        id: section
        property int fadeMs: 100
        property QtObject account
        width: parent.width
        spacing: 8
        NumberAnimation on opacity { id: fade; running: false; from: 0; to: 1; duration: section.fadeMs }
        Connections {
            target: section.account
            function onAccountChanged() { fade.restart() }
        }
    }

    Item {
        id: topBar
        width: parent.width
        height: 56

        BackButton {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "userCenterTitle"
            anchors.centerIn: parent
            text: qsTrId("user_center_page_name")
            font.pixelSize: 18
            font.bold: true
        }
        Image {
            objectName: "mailButton"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            width: 30
            height: 30
            source: "qrc:/qt/qml/Tarnwick/assets/images/email.svg"
            sourceSize: Qt.size(60, 60)
            PressArea {
                name: qsTrId("feedback_send")
                onActivated: Links.sendFeedbackMail()
            }
        }
    }

    Flickable {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: Math.min(parent.width - 32, 560)
            x: (parent.width - width) / 2
            y: 8
            spacing: 20

            // The account card: grey and clickable while signed out, blue while signed in.
            Item {
                width: parent.width
                height: center.signedIn ? signedInCard.height : signedOutCard.height

                Rectangle {
                    id: signedOutCard
                    objectName: "signedOutCard"
                    width: parent.width
                    height: 108
                    radius: 16
                    color: Theme.neutralSurface
                    opacity: center.signedIn ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 500 } }

                    Row {
                        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                        spacing: 20

                        Column {
                            spacing: 6
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 52
                                height: 52
                                radius: 26
                                color: Theme.inactive
                                Image {
                                    anchors.centerIn: parent
                                    width: 32
                                    height: 32
                                    source: "qrc:/qt/qml/Tarnwick/assets/images/person.svg"
                                    sourceSize: Qt.size(64, 64)
                                }
                            }
                            Text {
                                objectName: "notSignedInCaption"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTrId("user_center_account_not_sing_in")
                                font.pixelSize: 12
                                color: Theme.mutedText
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: signedOutCard.width - 140
                            text: qsTrId("user_center_account_sign_in_to_share")
                            font.pixelSize: 15
                            color: Theme.bodyText
                            wrapMode: Text.Wrap
                        }
                    }
                    PressArea {
                        enabled: !center.signedIn
                        frameRadius: 16
                        name: qsTrId("user_center_account_not_sing_in") + ". " + qsTrId("user_center_account_sign_in_to_share")
                        onActivated: center.signIn()
                    }
                }

                Rectangle {
                    id: signedInCard
                    objectName: "signedInCard"
                    width: parent.width
                    height: 132
                    radius: 16
                    color: Theme.primary
                    opacity: center.signedIn ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 500 } }

                    Row {
                        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                        spacing: 16

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 72
                            height: 72
                            radius: 36
                            color: "white"
                            Image {
                                anchors.centerIn: parent
                                width: 64
                                height: 64
                                source: "qrc:/qt/qml/Tarnwick/assets/images/pux_galss.png"
                                sourceSize: Qt.size(128, 128)
                                fillMode: Image.PreserveAspectFit
                            }
                        }
                        // Each line starts at the leading edge, next to the mascot, in either direction.
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            Row {
                                anchors.left: parent.left
                                spacing: 8
                                Text {
                                    objectName: "accountName"
                                    text: center.account.name || ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: "white"
                                }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: badge.implicitWidth + 12
                                    height: 20
                                    radius: 10
                                    color: center.account.subscribed ? Theme.subscriberBadge : Theme.freeBadge
                                    Text {
                                        id: badge
                                        objectName: "subscriptionBadge"
                                        anchors.centerIn: parent
                                        text: center.account.subscribed ? "VIP" : "not Sub"
                                        font.pixelSize: 11
                                        font.bold: true
                                        color: Theme.badgeText
                                    }
                                }
                            }
                            Row {
                                anchors.left: parent.left
                                spacing: 4
                                Text {
                                    text: center.account.subscribed ? "\u2714" : "\u2716"
                                    font.pixelSize: 13
                                    color: "white"
                                }
                                Text {
                                    objectName: "subscriptionState"
                                    text: center.account.subscribed ? qsTrId("user_center_account_subscribing")
                                                                    : qsTrId("user_center_account_not_subscribing")
                                    font.pixelSize: 13
                                    color: "white"
                                }
                            }
                            Text {
                                objectName: "accountEmail"
                                anchors.left: parent.left
                                width: Math.min(implicitWidth, 120)
                                text: center.account.email || ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Theme.onAccountCard
                            }
                            Text {
                                objectName: "accountExpiry"
                                anchors.left: parent.left
                                textFormat: Text.PlainText
                                text: qsTrId("main_time_left") + ": " + (center.account.expiryText || "")
                                font.pixelSize: 13
                                color: Theme.onAccountCard
                            }
                        }
                    }
                }
            }

            FadingSection {
                account: center
                Text {
                    text: qsTrId("user_center_my_devices")
                    font.pixelSize: 16
                    font.bold: true
                }
                Rectangle {
                    objectName: "deviceCard"
                    width: parent.width
                    height: deviceRows.implicitHeight
                    radius: 12
                    color: "white"

                    Column {
                        id: deviceRows
                        width: parent.width

                        Repeater {
                            model: center.devices

                            Column {
                                required property var modelData
                                required property int index
                                width: deviceRows.width

                                Item {
                                    width: parent.width
                                    height: 64

                                    Rectangle {
                                        id: deviceIcon
                                        anchors.left: parent.left
                                        anchors.leftMargin: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 40
                                        height: 40
                                        radius: 20
                                        gradient: Gradient {
                                            GradientStop { position: 0; color: center.signedIn ? Theme.accountCardTop : Theme.inactiveLight }
                                            GradientStop { position: 1; color: center.signedIn ? Theme.accountCardBottom : Theme.inactive }
                                        }
                                        Image {
                                            anchors.centerIn: parent
                                            width: 22
                                            height: 22
                                            source: "qrc:/qt/qml/Tarnwick/assets/images/devices.svg"
                                            sourceSize: Qt.size(44, 44)
                                        }
                                    }
                                    Column {
                                        anchors { left: deviceIcon.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                                        spacing: 4
                                        Text {
                                            objectName: "deviceName" + index
                                            anchors.left: parent.left
                                            text: modelData.name
                                            textFormat: Text.PlainText
                                            font.pixelSize: 15
                                        }
                                        Row {
                                            anchors.left: parent.left
                                            spacing: 6
                                            readonly property color statusColor:
                                                modelData.status === "subscribing" ? Theme.success : Theme.inactive
                                            Rectangle {
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: 8
                                                height: 8
                                                radius: 4
                                                color: parent.statusColor
                                            }
                                            Text {
                                                objectName: "deviceStatus" + index
                                                text: modelData.status === "subscribing" ? qsTrId("user_center_device_subscribing")
                                                    : modelData.status === "sharing" ? qsTrId("user_center_device_sharing")
                                                    : qsTrId("user_center_device_logged_out")
                                                font.pixelSize: 12
                                                color: parent.statusColor
                                            }
                                        }
                                    }
                                    Text {
                                        objectName: "unbindButton" + index
                                        visible: modelData.canUnbind
                                        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                                        text: qsTrId("user_center_unbind")
                                        font.pixelSize: 14
                                        font.bold: true
                                        color: Theme.alert
                                        PressArea {
                                            anchors.margins: -8
                                            name: parent.text + " " + modelData.name
                                            onActivated: center.unbind(modelData.uid)
                                        }
                                    }
                                }
                                Rectangle {
                                    visible: index < center.devices.length - 1
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: parent.width - 32
                                    height: 1
                                    color: Theme.divider
                                }
                            }
                        }
                    }
                }
            }

            FadingSection {
                account: center
                Text {
                    objectName: "signInRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: center.signedIn ? qsTrId("user_center_sign_out") : qsTrId("user_center_sign_in")
                    color: center.signedIn ? Theme.alert : Theme.primary
                    font.pixelSize: 15
                    font.bold: true
                    PressArea {
                        anchors.margins: -8
                        name: parent.text
                        onActivated: center.signedIn ? center.signOut() : center.signIn()
                    }
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24

                LinkText {
                    objectName: "privacyLink"
                    text: qsTrId("subscription_privacy_policy")
                    onClicked: Links.openPrivacyPage()
                }
                LinkText {
                    objectName: "deleteAccountLink"
                    text: qsTrId("user_center_account_pl_delete_account")
                    onClicked: center.deleteAccount()
                }
                LinkText {
                    objectName: "termsLink"
                    text: qsTrId("subscription_terms_of_use")
                    onClicked: Links.openTermsPage()
                }
            }
        }
    }
}
