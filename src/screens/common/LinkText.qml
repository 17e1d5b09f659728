import QtQuick
import Tarnwick

// A small underlined text link, as in the pages' footers.
Text {
    signal clicked()

    font.pixelSize: 12
    font.underline: true
    color: Theme.secondaryText

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: Qt.PointingHandCursor
        onClicked: parent.clicked()
    }
}
