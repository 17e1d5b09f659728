pragma Singleton
import QtQuick
import Tarnwick

// The theme in its two schemes, light (the standard blue swatch on white) and dark, as the desktop
// prefers. The screens take every colour, type size, space and corner from here, named by what it
// is for; a colour names its dark and its light value. scripts/check-contrast checks that every text
// and symbol stands out from what it is drawn on, in both schemes.
QtObject {
    readonly property bool dark: ColorScheme.dark

    // Buttons, the account card and the fields' frames while typed in.
    readonly property color primary: "#1565C0"
    // Blue text and links on a screen or a card.
    readonly property color primaryText: dark ? "#64B5F6" : primary
    // Behind a whole screen.
    readonly property color background: dark ? "#121212" : "white"
    // Cards, dialogs, title bars and notices, on the screen or on a grey screen; the disc behind an avatar.
    readonly property color surface: dark ? "#1E1E1E" : "white"
    // Text and symbols on the blue: a button's label, the signed-in account card's lines.
    readonly property color textOnPrimary: "white"
    readonly property color alert: dark ? "#FF6B6B" : "#C62828"
    readonly property color toast: dark ? "#E0E0E0" : "#303030"
    // Text on the toast and on tooltips, which stand out from the screen: dark on light, light on dark.
    readonly property color toastText: dark ? "#1E1E1E" : "white"
    // Behind the screens that hold cards: the server list, the user center, the assistant.
    readonly property color pageGrey: dark ? "#121212" : "#F2F3F5"
    readonly property color secondaryText: dark ? "#B3FFFFFF" : "#8F000000"
    // The frame around whatever has the keyboard focus: it shows on the screen, on cards and on blue.
    readonly property color focus: dark ? "#90CAF9" : "#0D47A1"
    // Dims the screens behind a dialog.
    readonly property color scrim: dark ? "#99000000" : "#66000000"
    // The outline that keeps a label readable wherever it falls on a picture.
    readonly property color halo: dark ? "#121212" : "white"

    // Text with no role of its own: titles, names, a notice's message.
    readonly property color plainText: dark ? "#EDEDED" : "black"
    // Text on the screen and on cards, from the strongest to the faintest.
    readonly property color strongText: dark ? "#EDEDED" : "#212121"
    readonly property color bodyText: dark ? "#D6D6D6" : "#424242"
    readonly property color mutedText: dark ? "#BDBDBD" : "#616161"
    readonly property color finePrint: dark ? "#A8A8A8" : "#757575"
    readonly property color pictureLabel: dark ? "#A8A8A8" : "#6B6B6B"
    // Hints and chevrons, and whatever is off: a signed-out avatar, a device without a subscription.
    readonly property color inactive: dark ? "#9E9E9E" : "#6E6E6E"
    readonly property color inactiveLight: dark ? "#616161" : "#BDBDBD"
    readonly property color fieldBorder: dark ? "#8A8A8A" : "#858585"
    readonly property color fieldFill: dark ? "#2A2A2A" : "#F5F5F5"
    readonly property color cardBorder: dark ? "#3A3A3A" : "#E0E0E0"
    // The grey button and the card shown while signed out.
    readonly property color neutralSurface: dark ? "#333333" : cardBorder
    readonly property color quietCard: dark ? "#1E1E1E" : "#F5F7FA"
    readonly property color divider: dark ? "#2E2E2E" : "#EEEEEE"
    readonly property color success: dark ? "#81C784" : "#2E7D32"
    readonly property color rating: dark ? "#FFC107" : "#B77800"
    // A starred server's star.
    readonly property color favourite: rating
    // The account card: blue, with light text and a badge that tells a subscriber from the others.
    readonly property color accountCardTop: "#64B5F6"
    readonly property color accountCardBottom: "#1976D2"
    readonly property color onAccountCard: "#E3F2FD"
    readonly property color subscriberBadge: "#FFC107"
    readonly property color freeBadge: "#90CAF9"
    readonly property color badgeText: "#1B2A4E"

    // Type sizes in pixels, from the largest to the smallest.
    readonly property int wordmarkSize: 25      // the product's name atop the main screen
    readonly property int headlineSize: 24      // a page's headline: the subscription offer
    readonly property int cardTitleSize: 22     // the heading of a large card: the lazy plan, the account's name
    readonly property int codeDigitSize: 22     // a digit of the sign-in code
    readonly property int stepTitleSize: 20     // the title of each sign-in step
    readonly property int stateLabelSize: 20    // the connect button's state, set smaller where it does not fit
    readonly property int flowTitleSize: 19     // the title of an assistant flow
    readonly property int titleSize: 18         // a title bar's or a dialog's title
    readonly property int statusSize: 18        // what the loading screen is doing
    readonly property int headingSize: 16       // a bold heading in a page or a card: "My devices", "Error", a feature
    readonly property int leadSize: 16          // a line that stands alone: a server's name, the location, the time left
    readonly property int buttonSize: 15        // a button's label, and a text that acts as a button
    readonly property int bodySize: 15          // running text on a card, typed text, the toast
    readonly property int messageSize: 14       // a dialog's message, a flow's lines, a tooltip, a row's latency or action
    readonly property int detailSize: 13        // the finer lines: the privacy statement, the account's details, a review
    readonly property int captionSize: 12       // captions, field labels, statuses and the footers' links
    readonly property int tagSize: 11           // a badge, a picture's label, the mark before a caption
    // A dialog's button in a wide and in a narrow window, where it is not set at buttonSize.
    readonly property int wideButtonSize: 16
    readonly property int narrowButtonSize: 14
    // Symbols set as text.
    readonly property int flagSize: 26
    readonly property int chevronSize: 24
    readonly property int backArrowSize: 22
    readonly property int symbolSize: 20        // the location pin, the close cross
    readonly property int ratingSize: 18        // a review's stars

    // Space between an edge and what it holds.
    readonly property int pagePadding: 16       // a page's content, and the toast and the error notice, from the window's edges
    readonly property int compactPagePadding: 12 // the main screen and the server list, which need the room
    readonly property int cardPadding: 20       // inside a dialog or a large card
    readonly property int compactCardPadding: 12 // inside a small card: a feature, the error notice
    readonly property int rowPadding: 16        // the ends of a list's row: a server, a device
    readonly property int barPadding: 14        // inside a one-line bar: the toast, the location card
    // Space between neighbours, from the closest to the widest.
    readonly property int lineGap: 4            // the lines of one item; a symbol and its text
    readonly property int listGap: 6            // the lines of a short list: a flow's, a feature's; a dot and its status
    readonly property int gap: 8                // a list's rows, a title and its subtitle, the code's boxes, a name and its badge
    readonly property int badgeGap: 10          // the wordmark and the help badge
    readonly property int groupGap: 12          // the parts of a dialog or a form, the tiles of a grid, the pieces of a row
    readonly property int iconGap: 14           // the pictures of a bar; a flag and its server's name
    readonly property int sectionGap: 16        // the sections of a page
    readonly property int avatarGap: 16         // the signed-in account's avatar and its lines
    readonly property int accountGap: 20        // the user center's sections; the signed-out account's avatar and its text
    readonly property int linkGap: 24           // the links of a footer

    // Corners.
    readonly property int dialogRadius: 16      // a dialog's card
    readonly property int largeCardRadius: 16   // the large card atop a page: the lazy plan, the account
    readonly property int cardRadius: 12        // cards, tiles and a list's rows
    readonly property int buttonRadius: 10
    readonly property int fieldRadius: 8        // a text field, a code box
    readonly property int noticeRadius: 8       // the toast and the error notice
    readonly property int focusRadius: 8        // the keyboard's frame around a text or a picture

    // Heights shared by the screens.
    readonly property int barHeight: 56         // a screen's title bar
    readonly property int rowHeight: 64         // a list's row: a server, a device
    readonly property int buttonHeight: 44
    // The star that pins a server in the list: a finger's width within the row.
    readonly property int starButtonSize: 44

    // Right-to-left languages mirror the whole interface, and it follows a change of language at once.
    readonly property bool rightToLeft: Language.rightToLeft
    readonly property int wideThreshold: 600
    readonly property int tallThreshold: 650

    // The traffic graph's two directions; the down one is also shaded below its line, so hue alone does not tell them apart.
    readonly property color trafficUp: dark ? "#FFB74D" : "#B85C00"
    readonly property color trafficDown: primaryText
}
