import QtQuick
import Tarnwick

// A small underlined text link, as in the pages' footers.
Text {
    id: link

    signal clicked()

    font.pixelSize: Theme.captionSize
    font.underline: true
    color: Theme.secondaryText
    textFormat: Text.PlainText
    Accessible.ignored: true

    PressArea {
        anchors.margins: -6
        name: link.text
        onActivated: link.clicked()
        Accessible.role: Accessible.Link
    }
}
