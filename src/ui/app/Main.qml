import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Tarnwick VPN"
    color: "white"
    visible: false

    AppRoot {
        anchors.fill: parent
    }
}
