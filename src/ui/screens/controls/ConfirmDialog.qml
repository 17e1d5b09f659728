import QtQuick
import QtQuick.Controls
import Tarnwick

// Two-button confirmation: a grey first and a blue second button side by side. The dialog
// closes with the index of the pressed button (0 or 1); the opener runs that button's action.
ModalDialog {
    id: dialog

    property string title
    property string message
    property string firstText
    property string secondText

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
        Row {
            width: parent.width
            spacing: Theme.groupGap

            PrimaryButton {
                objectName: "firstButton"
                width: (parent.width - parent.spacing) / 2
                text: dialog.firstText
                grey: true
                onClicked: Navigator.closeScreen(0)
            }
            PrimaryButton {
                objectName: "secondButton"
                width: (parent.width - parent.spacing) / 2
                text: dialog.secondText
                onClicked: Navigator.closeScreen(1)
            }
        }
    }
}
