import QtQuick
import Tarnwick

// The tunnel's preferences on this device, the same ones the tray menu turns on and off; each
// is taken at the next connect.
Column {
    width: parent.width
    spacing: Theme.gap

    component Divider: Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * Theme.rowPadding
        height: 1
        color: Theme.divider
    }

    SettingsCardLogic {
        id: preferences
    }

    Text {
        width: parent.width // the whole row, so that the heading starts where the reading does
        color: Theme.plainText
        text: qsTrId("user_center_settings")
        font.pixelSize: Theme.headingSize
        font.bold: true
    }
    Rectangle {
        objectName: "settingsCard"
        width: parent.width
        height: rows.implicitHeight
        radius: Theme.cardRadius
        color: Theme.surface

        Column {
            id: rows
            width: parent.width

            SwitchRow {
                objectName: "systemProxySwitch"
                text: qsTrId("tray_system_proxy")
                checked: preferences.systemProxy
                onToggled: checked => preferences.systemProxy = checked
            }
            Divider {}
            SwitchRow {
                objectName: "fullDeviceSwitch"
                text: qsTrId("tray_full_device")
                detail: qsTrId("settings_full_device_tips")
                checked: preferences.fullDevice
                onToggled: checked => preferences.fullDevice = checked
            }
            Divider {}
            SwitchRow {
                objectName: "killSwitchSwitch"
                enabled: preferences.fullDevice
                text: qsTrId("settings_kill_switch")
                checked: preferences.killSwitch
                onToggled: checked => preferences.killSwitch = checked
            }
        }
    }
    Text {
        objectName: "settingsNextConnect"
        width: parent.width
        text: qsTrId("settings_next_connect")
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font.pixelSize: Theme.captionSize
    }
}
