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

    // Text on white, from the strongest to the faintest.
    readonly property color strongText: "#212121"
    readonly property color bodyText: "#424242"
    readonly property color mutedText: "#616161"
    readonly property color finePrint: "#757575"
    // Hints and chevrons, and whatever is off: a signed-out avatar, a device without a subscription.
    readonly property color inactive: "#9E9E9E"
    readonly property color inactiveLight: "#BDBDBD"
    readonly property color fieldBorder: inactiveLight
    readonly property color fieldFill: "#F5F5F5"
    readonly property color cardBorder: "#E0E0E0"
    // The grey button and the card shown while signed out.
    readonly property color neutralSurface: cardBorder
    readonly property color quietCard: "#F5F7FA"
    readonly property color divider: "#EEEEEE"
    readonly property color success: "#43A047"
    readonly property color rating: "#FFB300"
    // The account card: blue, with light text and a badge that tells a subscriber from the others.
    readonly property color accountCardTop: "#64B5F6"
    readonly property color accountCardBottom: "#1976D2"
    readonly property color onAccountCard: "#E3F2FD"
    readonly property color subscriberBadge: "#FFC107"
    readonly property color freeBadge: "#90CAF9"
    readonly property color badgeText: "#1B2A4E"
    // Right-to-left languages mirror the whole interface, and it follows a change of language at once.
    readonly property bool rightToLeft: Language.rightToLeft
    readonly property int wideThreshold: 600
    readonly property int tallThreshold: 650
}
