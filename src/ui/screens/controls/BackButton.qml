import QtQuick
import QtQuick.Controls
import Tarnwick

// The title bar's back arrow: closes the screen; points the other way in right-to-left text.
ToolButton {
    objectName: "backButton"
    text: Theme.rightToLeft ? "\u2192" : "\u2190"
    font.pixelSize: Theme.backArrowSize
    Accessible.name: qsTrId("accessible_back")
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: Navigator.closeScreen()
}
