pragma Singleton
import QtQuick
import Tarnwick

// The one light theme: the standard blue swatch on white.
QtObject {
    readonly property color primary: Qt.rgba(33 / 255, 150 / 255, 243 / 255, 1)
    readonly property color background: "white"
    readonly property color alert: "#E53935"
    readonly property color toast: Qt.rgba(48 / 255, 48 / 255, 48 / 255, 1)
    readonly property color pageGrey: "#F2F3F5"
    readonly property color secondaryText: Qt.rgba(0, 0, 0, 0.54)
    // The frame around whatever has the keyboard focus: dark enough to see on white and on blue.
    readonly property color focus: "#0D47A1"
    // Right-to-left languages mirror the whole interface, and it follows a change of language at once.
    readonly property bool rightToLeft: Language.rightToLeft
    readonly property int wideThreshold: 600
    readonly property int tallThreshold: 650
}
