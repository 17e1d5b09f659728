import QtQuick
import QtQuick.Controls
import Tarnwick

// What the tunnel carries: since when and to which server, the bytes each way, and the rates of
// the last minute. Reached from the main screen's line of rates.
Rectangle {
    id: page

    property int navigatorId: 0

    color: Theme.pageGrey

    TrafficScreenLogic {
        id: traffic
        watching: page.visible && page.Window.visibility !== Window.Minimized && page.Window.visibility !== Window.Hidden
    }

    Item {
        id: topBar
        width: parent.width
        height: Theme.barHeight

        BackButton {
            id: back
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            focus: true
        }
        Text {
            objectName: "trafficTitle"
            anchors.centerIn: parent
            text: qsTrId("traffic_page_name")
            font.pixelSize: Theme.titleSize
            font.bold: true
            color: Theme.strongText
        }
    }

    Flickable {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: content.implicitHeight + 2 * Theme.pagePadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: Math.min(parent.width - 2 * Theme.pagePadding, 560)
            x: (parent.width - width) / 2
            y: Theme.gap
            spacing: Theme.sectionGap

            Rectangle {
                width: parent.width
                height: facts.implicitHeight + 2 * Theme.compactCardPadding
                radius: Theme.cardRadius
                color: Theme.surface
                border.color: Theme.cardBorder

                Column {
                    id: facts
                    anchors { fill: parent; margins: Theme.compactCardPadding }
                    spacing: Theme.gap

                    Repeater {
                        model: [
                            { name: "sinceRow", label: qsTrId("traffic_connected_since"), value: traffic.since },
                            { name: "serverRow", label: qsTrId("traffic_server"), value: traffic.server },
                            { name: "sentRow", label: "\u2191 " + qsTrId("traffic_sent"), value: traffic.upTotal },
                            { name: "receivedRow", label: "\u2193 " + qsTrId("traffic_received"), value: traffic.downTotal }
                        ]
                        delegate: Item {
                            required property var modelData
                            objectName: modelData.name
                            width: facts.width
                            height: Math.max(label.implicitHeight, value.implicitHeight)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.label + ": " + modelData.value

                            Text {
                                id: label
                                anchors { left: parent.left; right: value.left; rightMargin: Theme.groupGap }
                                text: modelData.label
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideRight
                                color: Theme.mutedText
                                font.pixelSize: Theme.bodySize
                                Accessible.ignored: true
                            }
                            Text {
                                id: value
                                objectName: "value"
                                anchors.right: parent.right
                                width: Math.min(implicitWidth, parent.width * 0.6)
                                text: modelData.value
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                color: Theme.strongText
                                font.pixelSize: Theme.bodySize
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: chart.implicitHeight + 2 * Theme.compactCardPadding
                radius: Theme.cardRadius
                color: Theme.surface
                border.color: Theme.cardBorder

                Column {
                    id: chart
                    anchors { fill: parent; margins: Theme.compactCardPadding }
                    spacing: Theme.lineGap

                    Item {
                        width: parent.width
                        height: Math.max(legend.height, scaleLabel.implicitHeight)
                        Flow {
                            id: legend
                            anchors.left: parent.left
                            width: parent.width - scaleLabel.implicitWidth - Theme.groupGap
                            spacing: Theme.groupGap
                            Text {
                                objectName: "upLegend"
                                text: "\u2191 " + qsTrId("traffic_up_legend") + " " + traffic.upRate
                                textFormat: Text.PlainText
                                color: Theme.trafficUp
                                font.pixelSize: Theme.messageSize
                                font.bold: true
                            }
                            Text {
                                objectName: "downLegend"
                                text: "\u2193 " + qsTrId("traffic_down_legend") + " " + traffic.downRate
                                textFormat: Text.PlainText
                                color: Theme.trafficDown
                                font.pixelSize: Theme.messageSize
                                font.bold: true
                            }
                        }
                        Text {
                            id: scaleLabel
                            anchors.right: parent.right
                            text: traffic.scaleText
                            textFormat: Text.PlainText
                            color: Theme.finePrint
                            font.pixelSize: Theme.captionSize
                            Accessible.ignored: true
                        }
                    }
                    TrafficGraph {
                        objectName: "trafficGraph"
                        width: parent.width
                        height: 160
                        upPoints: traffic.upPoints
                        downPoints: traffic.downPoints
                        scale: traffic.scale
                        Accessible.name: qsTrId("traffic_graph_name")
                        Accessible.description: traffic.summary
                    }
                    Item {
                        width: parent.width
                        height: minuteAgo.implicitHeight
                        Text {
                            id: minuteAgo
                            anchors.left: parent.left
                            text: qsTrId("traffic_graph_minute_ago")
                            color: Theme.finePrint
                            font.pixelSize: Theme.captionSize
                            Accessible.ignored: true
                        }
                        Text {
                            anchors.right: parent.right
                            text: qsTrId("traffic_graph_now")
                            color: Theme.finePrint
                            font.pixelSize: Theme.captionSize
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
