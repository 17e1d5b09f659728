import QtQuick
import Tarnwick

// A preference as a row of a card: its label, and a finer line under it if it has one, at the
// leading end, the switch at the trailing end. The whole row turns it on or off, by pointer or by
// keyboard, and a screen reader hears it as a check box.
Item {
    id: row

    property string text
    property string detail
    property bool checked
    // The user asked for the other value; the owner stores it and `checked` follows.
    signal toggled(bool checked)

    width: parent.width
    height: Math.max(Theme.rowHeight, texts.implicitHeight + 2 * Theme.groupGap)
    // Off while another preference makes it meaningless.
    opacity: enabled ? 1 : 0.5

    Column {
        id: texts
        anchors {
            left: parent.left; leftMargin: Theme.rowPadding
            right: track.left; rightMargin: Theme.groupGap
            verticalCenter: parent.verticalCenter
        }
        spacing: Theme.lineGap
        Text {
            objectName: row.objectName + "Label"
            width: parent.width
            text: row.text
            wrapMode: Text.Wrap
            color: Theme.plainText
            font.pixelSize: Theme.bodySize
        }
        Text {
            objectName: row.objectName + "Detail"
            visible: text !== ""
            width: parent.width
            text: row.detail
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font.pixelSize: Theme.captionSize
        }
    }

    Rectangle {
        id: track
        anchors { right: parent.right; rightMargin: Theme.rowPadding; verticalCenter: parent.verticalCenter }
        width: 44
        height: 24
        radius: height / 2
        color: row.checked ? Theme.primaryText : Theme.inactive
        Rectangle {
            readonly property real inset: 3
            // On sits at the trailing end, in either direction.
            readonly property bool atRight: row.checked !== Theme.rightToLeft
            anchors.verticalCenter: parent.verticalCenter
            x: atRight ? parent.width - width - inset : inset
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            color: Theme.surface
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }

    PressArea {
        frameRadius: Theme.cardRadius
        name: row.text
        description: row.detail
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: row.checked
        Accessible.onToggleAction: activated()
        onActivated: row.toggled(!row.checked)
    }
}
