import QtQuick
import QtQuick.Controls
import Tarnwick

// The account on this device: its card, the devices that share it, the tunnel's settings,
// sign-in or sign-out, help for support, and the legal links with account deletion. Every section follows the account holder by itself.
Rectangle {
    id: page

    property int navigatorId: 0

    color: Theme.pageGrey

    UserCenterScreenLogic {
        id: userCenter
    }

    Component.onCompleted: userCenter.pageShown()

    Item {
        id: topBar
        width: parent.width
        height: Theme.barHeight

        BackButton {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "userCenterTitle"
            color: Theme.plainText
            anchors.centerIn: parent
            text: qsTrId("user_center_page_name")
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Image {
            objectName: "mailButton"
            anchors { right: parent.right; rightMargin: Theme.pagePadding; verticalCenter: parent.verticalCenter }
            width: 30
            height: 30
            source: "qrc:/qt/qml/Tarnwick/assets/images/email.svg"
            sourceSize: Qt.size(60, 60)
            PressArea {
                name: qsTrId("feedback_send")
                onActivated: userCenter.sendFeedback()
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "userCenterScroll"
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: content.implicitHeight + 2 * Theme.pagePadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The page is taller than most windows: what the keyboard reaches scrolls into view.
        function reveal(item) {
            let inside = item
            while (inside && inside !== content)
                inside = inside.parent
            if (!inside)
                return
            const top = item.mapToItem(content, 0, 0).y + content.y - Theme.gap
            const bottom = top + item.height + 2 * Theme.gap
            const lowest = Math.max(0, contentHeight - height)
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.min(lowest, bottom - height)
        }
        Connections {
            target: page.Window.window
            function onActiveFocusItemChanged() { scroll.reveal(page.Window.activeFocusItem) }
        }

        Column {
            id: content
            width: Math.min(parent.width - 2 * Theme.pagePadding, 560)
            x: (parent.width - width) / 2
            y: Theme.gap
            spacing: Theme.accountGap

            AccountCard {
                center: userCenter
            }

            DevicesCard {
                center: userCenter
            }

            SettingsCard {}

            FadingSection {
                account: userCenter
                Text {
                    objectName: "signInRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: userCenter.signedIn ? qsTrId("user_center_sign_out") : qsTrId("user_center_sign_in")
                    color: userCenter.signedIn ? Theme.alert : Theme.primaryText
                    font.pixelSize: Theme.buttonSize
                    font.bold: true
                    PressArea {
                        anchors.margins: -8
                        name: parent.text
                        onActivated: userCenter.signedIn ? userCenter.signOut() : userCenter.signIn()
                    }
                }
            }

            // For support: the report (versions, the tunnel, the newest log lines, every secret
            // blanked) to the clipboard.
            Text {
                objectName: "copyDiagnosticsButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("user_center_copy_diagnostics")
                color: Theme.primary
                font.pixelSize: Theme.messageSize
                PressArea {
                    anchors.margins: -8
                    name: parent.text
                    description: qsTrId("user_center_copy_diagnostics_tips")
                    onActivated: userCenter.copyDiagnostics()
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.linkGap

                LinkText {
                    objectName: "privacyLink"
                    text: qsTrId("subscription_privacy_policy")
                    onClicked: Links.openPrivacyPage()
                }
                LinkText {
                    objectName: "deleteAccountLink"
                    text: qsTrId("user_center_account_pl_delete_account")
                    onClicked: userCenter.deleteAccount()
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
