import QtQuick
import Tarnwick

// The main screen's line of rates under the time left, while connected: "↑ 1.2 KB/s  ↓ 35 KB/s".
// It keeps its height while hidden, so that nothing above or below it moves on connect; a press
// opens the traffic screen.
Item {
    id: line

    // The line can be seen: only then are the counts asked for.
    property alias watching: traffic.watching

    implicitWidth: rates.implicitWidth + 2 * Theme.gap
    implicitHeight: rates.implicitHeight + 2 * Theme.lineGap

    TrafficScreenLogic {
        id: traffic
    }

    Item {
        anchors.fill: parent
        visible: traffic.shown

        Row {
            id: rates
            anchors.centerIn: parent
            spacing: Theme.lineGap

            Text { text: "\u2191"; color: Theme.trafficUp; font.pixelSize: Theme.messageSize; Accessible.ignored: true }
            Text {
                objectName: "upRateText"
                text: traffic.upRate
                textFormat: Text.PlainText
                color: Theme.mutedText
                font.pixelSize: Theme.messageSize
                Accessible.ignored: true
            }
            Item { width: Theme.groupGap; height: 1 }
            Text { text: "\u2193"; color: Theme.trafficDown; font.pixelSize: Theme.messageSize; Accessible.ignored: true }
            Text {
                objectName: "downRateText"
                text: traffic.downRate
                textFormat: Text.PlainText
                color: Theme.mutedText
                font.pixelSize: Theme.messageSize
                Accessible.ignored: true
            }
        }
        PressArea {
            objectName: "trafficButton"
            name: traffic.summary
            description: qsTrId("traffic_open_details")
            onActivated: Navigator.open(Navigator.Traffic, Navigator.SlideFromRight, 500)
        }
    }
}
