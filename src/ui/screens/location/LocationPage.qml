import QtQuick
import QtQuick.Controls
import Tarnwick

// The list of servers to pick from: "FAST" first, then the catalogue, best first.
Rectangle {
    id: page

    property int navigatorId: 0

    color: Theme.pageGrey

    LocationScreenLogic {
        id: logic
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: Theme.barHeight
        color: Theme.surface

        BackButton {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        }
        Text {
            anchors.centerIn: parent
            text: qsTrId("location_page_name")
            font.pixelSize: Theme.titleSize
            font.weight: Font.DemiBold
        }
    }

    ListView {
        id: list
        objectName: "serverList"
        anchors { top: titleBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: Theme.compactPagePadding }
        clip: true
        spacing: Theme.gap
        model: logic.rows

        delegate: Rectangle {
            objectName: "serverRow" + index
            width: list.width
            height: Theme.rowHeight
            radius: Theme.cardRadius
            color: Theme.surface

            required property int index
            required property string name
            required property string flag
            required property int averageRtt

            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: Theme.rowPadding }
                spacing: Theme.iconGap
                Text { objectName: "flag"; text: flag; textFormat: Text.PlainText; font.pixelSize: Theme.flagSize; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "name"; text: name; textFormat: Text.PlainText; font.pixelSize: Theme.leadSize; anchors.verticalCenter: parent.verticalCenter }
            }
            Text {
                objectName: "latency"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: Theme.rowPadding }
                text: averageRtt + " ms"
                textFormat: Text.PlainText
                font.pixelSize: Theme.messageSize
                color: Theme.mutedText
            }
            PressArea {
                frameRadius: Theme.cardRadius
                name: parent.name + ", " + parent.averageRtt + " ms"
                onActivated: logic.pick(index)
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
            }
        }
    }
}
