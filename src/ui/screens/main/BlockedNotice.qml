import QtQuick
import Tarnwick

// Said while the internet is held blocked because the tunnel dropped: why, and the way out
// ("Unblock"), which gives up the tunnel. Connecting again lifts the block as well.
Rectangle {
    id: notice

    signal unblockPressed()

    height: Math.max(unblock.implicitHeight, message.implicitHeight) + 2 * Theme.gap
    radius: Theme.cardRadius
    color: Theme.surface
    border.color: Theme.alert

    Text {
        id: message
        objectName: "blockedText"
        anchors {
            left: parent.left; leftMargin: Theme.barPadding
            right: unblock.left; rightMargin: Theme.groupGap
            verticalCenter: parent.verticalCenter
        }
        text: qsTrId("main_blocked")
        wrapMode: Text.Wrap
        color: Theme.alert
        font.pixelSize: Theme.messageSize
    }
    Text {
        id: unblock
        objectName: "unblockButton"
        anchors { right: parent.right; rightMargin: Theme.barPadding; verticalCenter: parent.verticalCenter }
        text: qsTrId("main_unblock")
        color: Theme.primaryText
        font.pixelSize: Theme.buttonSize
        font.bold: true
        PressArea {
            anchors.margins: -6
            name: parent.text
            description: message.text
            onActivated: notice.unblockPressed()
        }
    }
}
