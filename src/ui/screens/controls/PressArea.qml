import QtQuick
import Tarnwick

// Turns what it covers into a button for every user: pressed by mouse or touch, reached with
// Tab and pressed with Enter or Space, named to screen readers, framed while it has the focus.
Item {
    id: area

    // What a screen reader says for it; a visible label's text where there is one.
    property string name
    property string description
    property real frameRadius: Theme.focusRadius

    signal activated()

    anchors.fill: parent
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: description
    Accessible.focusable: true
    Accessible.onPressAction: activated()

    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: area.activated()
    }

    Rectangle {
        objectName: "focusFrame"
        anchors.fill: parent
        anchors.margins: -3
        radius: area.frameRadius
        color: "transparent"
        border.width: 2
        border.color: Theme.focus
        visible: area.activeFocus
    }
}
