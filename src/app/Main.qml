import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window
    title: "Tarnwick VPN"
    color: "white"
    visible: false
}
