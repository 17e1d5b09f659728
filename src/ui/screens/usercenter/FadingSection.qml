import QtQuick
import Tarnwick

// A section of the user center that fades its new content in when the account changes.
Column {
    id: section
    property int fadeMs: 100
    property QtObject account
    width: parent.width
    spacing: Theme.gap
    NumberAnimation on opacity { id: fade; running: false; from: 0; to: 1; duration: section.fadeMs }
    Connections {
        target: section.account
        function onAccountChanged() { fade.restart() }
    }
}
