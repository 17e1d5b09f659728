import QtQuick
import QtQuick.Controls
import Tarnwick

// The client's filled button: blue with white text, or grey with dark text.
Button {
    id: button

    property bool grey: false

    implicitHeight: Theme.buttonHeight
    // Enter presses it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    font.pixelSize: Theme.buttonSize
    font.bold: true

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.grey ? Theme.strongText : Theme.textOnPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.grey ? Theme.neutralSurface : Theme.primary
        opacity: button.down ? 0.8 : 1
        border.width: button.visualFocus ? 3 : 0
        border.color: Theme.focus
    }
}
