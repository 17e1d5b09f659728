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
        height: 56
        color: "white"

        BackButton {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        }
        Text {
            anchors.centerIn: parent
            text: qsTrId("location_page_name")
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    ListView {
        id: list
        objectName: "serverList"
        anchors { top: titleBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
        clip: true
        spacing: 8
        model: logic.rows

        delegate: Rectangle {
            objectName: "serverRow" + index
            width: list.width
            height: 64
            radius: 12
            color: "white"

            required property int index
            required property string name
            required property string flag
            required property int averageRtt

            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 16 }
                spacing: 14
                Text { objectName: "flag"; text: flag; textFormat: Text.PlainText; font.pixelSize: 26; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "name"; text: name; textFormat: Text.PlainText; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
            }
            Text {
                objectName: "latency"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 16 }
                text: averageRtt + " ms"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.mutedText
            }
            PressArea {
                frameRadius: 12
                name: parent.name + ", " + parent.averageRtt + " ms"
                onActivated: logic.pick(index)
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
            }
        }
    }
}
