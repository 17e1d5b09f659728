import QtQuick
import QtQuick.Controls
import Tarnwick

// A modal dialog of the navigator: closes through Navigator.closeScreen so that whoever opened
// it gets its result; a click outside closes it only when it is dismissible.
Popup {
    id: dialog

    property int navigatorId: 0
    property bool dismissible: true
    property bool closedByNavigator: false
    property bool isWideLayout: true
    property bool isTall: true

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The keyboard moves into the dialog: Tab walks its controls, Escape closes it when it may be closed.
    focus: true
    padding: 0
    closePolicy: dismissible ? Popup.CloseOnPressOutside | Popup.CloseOnEscape : Popup.NoAutoClose
    background: Item {}

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    onClosed: {
        // Closed by a click outside: tell the navigator, which gives the opener no result.
        if (!closedByNavigator)
            Navigator.closeScreen()
    }
}
