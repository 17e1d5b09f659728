import QtQuick
import QtQuick.Controls
import Tarnwick

ApplicationWindow {
    id: window
    title: "Tarnwick VPN"
    color: Theme.background
    // The controls' own parts (typed text and its hint, scroll bars, tooltips, selections) in the
    // theme's colours; the dialogs and tooltips above the screens take them from here too.
    palette.window: Theme.background
    palette.windowText: Theme.plainText
    palette.base: Theme.surface
    palette.text: Theme.plainText
    palette.placeholderText: Theme.finePrint
    palette.button: Theme.neutralSurface
    palette.buttonText: Theme.strongText
    palette.mid: Theme.inactiveLight
    palette.dark: Theme.inactive
    palette.toolTipBase: Theme.toast
    palette.toolTipText: Theme.toastText
    palette.highlight: Theme.primary
    palette.highlightedText: Theme.textOnPrimary
    visible: false

    AppRoot {
        anchors.fill: parent
    }
}
