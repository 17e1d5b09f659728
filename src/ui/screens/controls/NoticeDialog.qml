import QtQuick
import QtQuick.Controls
import Tarnwick

// One-button notice: the mascot card with a bold title, a message and a full-width blue button.
ModalDialog {
    id: dialog

    property string title
    property string message
    property string buttonText

    contentItem: MascotCard {
        cardWidth: dialog.isWideLayout ? 360 : dialog.parent.width * 0.88

        Text {
            color: Theme.plainText
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.titleSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: dialog.message
            textFormat: Text.PlainText
            font.pixelSize: Theme.messageSize
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        PrimaryButton {
            objectName: "noticeButton"
            width: parent.width
            text: dialog.buttonText
            onClicked: Navigator.closeScreen()
        }
    }
}
