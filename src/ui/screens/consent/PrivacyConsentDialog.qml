import QtQuick
import QtQuick.Controls
import Tarnwick

// Asks for agreement to the privacy policy before the client does any work. There is no way to
// decline: the dialog closes only with "Agree and Continue", which closes it with true.
ModalDialog {
    id: dialog

    width: parent.width * (isWideLayout ? 0.6 : 0.82)
    height: parent.height * (isTall ? 0.4 : 0.7)

    contentItem: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.surface
        // A dialog sits outside the screens' tree: it mirrors for right-to-left languages on its own.
        LayoutMirroring.enabled: Theme.rightToLeft
        LayoutMirroring.childrenInherit: true

        Text {
            id: title
            objectName: "consentTitle"
            color: Theme.plainText
            anchors { top: parent.top; left: parent.left; right: parent.right; margins: Theme.cardPadding }
            text: qsTrId("private_title")
            font.pixelSize: Theme.titleSize
            font.bold: true
            wrapMode: Text.Wrap
        }

        Flickable {
            id: statement
            objectName: "consentStatement"
            anchors {
                top: title.bottom; bottom: agree.top; left: parent.left; right: parent.right
                topMargin: Theme.groupGap; bottomMargin: Theme.groupGap
                leftMargin: Theme.cardPadding; rightMargin: Theme.cardPadding
            }
            clip: true
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                width: statement.width
                spacing: Theme.groupGap

                Text {
                    width: parent.width
                    text: qsTrId("private_content")
                    font.pixelSize: Theme.detailSize
                    color: Theme.finePrint
                    lineHeight: 1.4
                    wrapMode: Text.Wrap
                }
                Row {
                    Text {
                        text: qsTrId("private_read_more")
                        font.pixelSize: Theme.detailSize
                        color: Theme.finePrint
                    }
                    Text {
                        objectName: "privacyPolicyLink"
                        text: qsTrId("private_policy")
                        font.pixelSize: Theme.detailSize
                        font.weight: Font.DemiBold
                        font.underline: true
                        color: Theme.primaryText
                        Accessible.ignored: true

                        PressArea {
                            name: parent.text
                            Accessible.role: Accessible.Link
                            onActivated: Links.openPrivacyPageWithoutAsking()
                        }
                    }
                }
            }
        }

        PrimaryButton {
            id: agree
            objectName: "agreeButton"
            anchors { bottom: parent.bottom; left: parent.left; right: parent.right; margins: Theme.cardPadding }
            text: qsTrId("private_agree")
            onClicked: Navigator.closeScreen(true)
        }
    }
}
