import QtQuick
import QtQuick.Controls
import Tarnwick

// The progress dialog of an assistant flow: its lines grow while the flow runs. Closing it does
// not stop the flow.
ModalDialog {
    id: view

    property QtObject dialog

    contentItem: MascotCard {
        readonly property QtObject dialog: view.dialog
        objectName: "scenarioCard"
        cardWidth: view.isWideLayout ? 400 : view.parent.width * 0.9
        mascotSize: 80

        Text {
            objectName: "scenarioTitle"
            color: Theme.plainText
            width: parent.width
            text: view.dialog ? view.dialog.title : ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.flowTitleSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Column {
            objectName: "scenarioLines"
            width: parent.width
            spacing: Theme.listGap
            Repeater {
                model: view.dialog ? view.dialog.lines : []
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "scenarioLine" + index
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.messageSize
                    color: Theme.bodyText
                    wrapMode: Text.Wrap
                }
            }
        }
        PrimaryButton {
            objectName: "scenarioButton"
            width: parent.width
            text: view.dialog ? view.dialog.buttonLabel : ""
            font.pixelSize: view.isWideLayout ? Theme.wideButtonSize : Theme.narrowButtonSize
            onClicked: Navigator.closeScreen()
        }
    }
}
