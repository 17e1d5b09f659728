import QtQuick
import Tarnwick

// A floating notification at the top of the window, titled "Error": slides in over 1 s,
// stays 3 s, and can be dismissed early by a tap or a swipe.
Item {
    id: notice

    property bool shown: false

    anchors.fill: parent
    z: 1001

    function show(message) {
        label.text = message
        hideTimer.stop()
        shown = true
        slideIn.restart()
    }

    function dismiss() {
        hideTimer.stop()
        slideIn.stop()
        card.y = -card.height
        shown = false
    }

    Rectangle {
        id: card
        objectName: "errorNotice"
        visible: notice.shown
        x: Theme.pagePadding
        width: notice.width - 2 * Theme.pagePadding
        height: column.implicitHeight + 2 * Theme.compactCardPadding
        y: -height
        radius: Theme.noticeRadius
        color: Theme.surface
        border.color: Theme.alert
        Accessible.role: Accessible.AlertMessage
        Accessible.name: "Error: " + label.text

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: Theme.compactCardPadding
            spacing: Theme.lineGap

            Text {
                text: "Error"
                font.pixelSize: Theme.headingSize
                font.bold: true
                color: Theme.alert
            }
            Text {
                id: label
                objectName: "errorNoticeText"
                color: Theme.plainText
                textFormat: Text.PlainText
                width: parent.width
                font.pixelSize: Theme.messageSize
                wrapMode: Text.Wrap
            }
        }

        TapHandler {
            onTapped: notice.dismiss()
        }
        DragHandler {
            xAxis.enabled: false
            onActiveChanged: if (!active) notice.dismiss()
        }
    }

    NumberAnimation {
        id: slideIn
        target: card
        property: "y"
        from: -card.height
        to: Theme.pagePadding
        duration: 1000
        easing.type: Easing.OutCubic
        onFinished: hideTimer.restart()
    }

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: notice.dismiss()
    }
}
