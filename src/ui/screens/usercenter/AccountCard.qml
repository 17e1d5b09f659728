import QtQuick
import Tarnwick

// The account card: grey and clickable while signed out, blue while signed in.
Item {
    required property UserCenterScreenLogic center
    width: parent.width
    height: center.signedIn ? signedInCard.height : signedOutCard.height

    Rectangle {
        id: signedOutCard
        objectName: "signedOutCard"
        width: parent.width
        height: 108
        radius: Theme.largeCardRadius
        color: Theme.neutralSurface
        opacity: center.signedIn ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 500 } }

        Row {
            anchors { left: parent.left; leftMargin: Theme.cardPadding; verticalCenter: parent.verticalCenter }
            spacing: Theme.accountGap

            Column {
                spacing: Theme.listGap
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 52
                    height: 52
                    radius: width / 2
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
                    font.pixelSize: Theme.captionSize
                    color: Theme.mutedText
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: signedOutCard.width - 140
                text: qsTrId("user_center_account_sign_in_to_share")
                font.pixelSize: Theme.bodySize
                color: Theme.bodyText
                wrapMode: Text.Wrap
            }
        }
        PressArea {
            enabled: !center.signedIn
            frameRadius: Theme.largeCardRadius
            name: qsTrId("user_center_account_not_sing_in") + ". " + qsTrId("user_center_account_sign_in_to_share")
            onActivated: center.signIn()
        }
    }

    Rectangle {
        id: signedInCard
        objectName: "signedInCard"
        width: parent.width
        height: 132
        radius: Theme.largeCardRadius
        color: Theme.primary
        opacity: center.signedIn ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 500 } }

        Row {
            anchors { left: parent.left; leftMargin: Theme.cardPadding; verticalCenter: parent.verticalCenter }
            spacing: Theme.avatarGap

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                height: 72
                radius: width / 2
                color: Theme.surface
                Image {
                    anchors.centerIn: parent
                    width: 64
                    height: 64
                    source: "qrc:/qt/qml/Tarnwick/assets/images/pux_glasses.png"
                    sourceSize: Qt.size(128, 128)
                    fillMode: Image.PreserveAspectFit
                }
            }
            // Each line starts at the leading edge, next to the mascot, in either direction.
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.lineGap

                Row {
                    anchors.left: parent.left
                    spacing: Theme.gap
                    Text {
                        objectName: "accountName"
                        text: center.account.name || ""
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.cardTitleSize
                        font.bold: true
                        color: Theme.textOnPrimary
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 12
                        height: 20
                        radius: height / 2
                        color: center.account.subscribed ? Theme.subscriberBadge : Theme.freeBadge
                        Text {
                            id: badge
                            objectName: "subscriptionBadge"
                            anchors.centerIn: parent
                            text: center.account.subscribed ? "VIP" : "not Sub"
                            font.pixelSize: Theme.tagSize
                            font.bold: true
                            color: Theme.badgeText
                        }
                    }
                }
                Row {
                    anchors.left: parent.left
                    spacing: Theme.lineGap
                    Text {
                        text: center.account.subscribed ? "\u2714" : "\u2716"
                        font.pixelSize: Theme.detailSize
                        color: Theme.textOnPrimary
                    }
                    Text {
                        objectName: "subscriptionState"
                        text: center.account.subscribed ? qsTrId("user_center_account_subscribing")
                                                        : qsTrId("user_center_account_not_subscribing")
                        font.pixelSize: Theme.detailSize
                        color: Theme.textOnPrimary
                    }
                }
                Text {
                    objectName: "accountEmail"
                    anchors.left: parent.left
                    width: Math.min(implicitWidth, 120)
                    text: center.account.email || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.detailSize
                    color: Theme.onAccountCard
                }
                Text {
                    objectName: "accountExpiry"
                    anchors.left: parent.left
                    textFormat: Text.PlainText
                    text: qsTrId("main_time_left") + ": " + (center.account.expiryText || "")
                    font.pixelSize: Theme.detailSize
                    color: Theme.onAccountCard
                }
            }
        }
    }
}
