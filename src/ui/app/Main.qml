import QtQuick
import QtQuick.Controls
import Tarnwick

ApplicationWindow {
    id: window
    title: "Tarnwick VPN"
    color: Theme.background
    visible: false

    AppRoot {
        anchors.fill: parent
    }
}
