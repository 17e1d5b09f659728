import QtQuick
import Tarnwick

// A floating bar at the bottom of the window: slides in over 1 s, stays 2 s, can be swiped away.
Item {
    id: toast

    readonly property alias text: label.text
    readonly property bool shown: bar.visible

    anchors.fill: parent
    z: 1000

    function show(message) {
        label.text = message
        hideTimer.stop()
        bar.visible = true
        slideIn.restart()
    }

    function hide() {
        hideTimer.stop()
        slideIn.stop()
        bar.visible = false
        bar.y = toast.height
    }

    Rectangle {
        id: bar
        objectName: "toastBar"
        visible: false
        x: Theme.pagePadding
        width: toast.width - 2 * Theme.pagePadding
        height: label.implicitHeight + 2 * Theme.barPadding
        y: toast.height
        radius: Theme.noticeRadius
        color: Theme.toast

        Text {
            id: label
            objectName: "toastText"
            textFormat: Text.PlainText
            anchors.fill: parent
            anchors.margins: Theme.barPadding
            color: Theme.toastText
            font.pixelSize: Theme.bodySize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }

        DragHandler {
            xAxis.enabled: false
            onActiveChanged: if (!active) toast.hide()
        }
    }

    NumberAnimation {
        id: slideIn
        target: bar
        property: "y"
        from: toast.height
        to: toast.height - bar.height - Theme.pagePadding
        duration: 1000
        easing.type: Easing.OutCubic
        onFinished: hideTimer.restart()
    }

    Timer {
        id: hideTimer
        interval: 2000
        onTriggered: toast.hide()
    }
}
