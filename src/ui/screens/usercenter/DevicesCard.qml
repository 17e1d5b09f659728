import QtQuick
import Tarnwick

// The devices that share the account, each with its status and, where allowed, "UnBind".
FadingSection {
    required property UserCenterScreenLogic center
    account: center
    Text {
        width: parent.width // the whole row, so that the heading starts where the reading does
        color: Theme.plainText
        text: qsTrId("user_center_my_devices")
        font.pixelSize: Theme.headingSize
        font.bold: true
    }
    Rectangle {
        objectName: "deviceCard"
        width: parent.width
        height: deviceRows.implicitHeight
        radius: Theme.cardRadius
        color: Theme.surface

        Column {
            id: deviceRows
            width: parent.width

            Repeater {
                id: deviceList
                model: center.devices

                Column {
                    required property string name
                    required property string uid
                    required property string status
                    required property bool canUnbind
                    required property int index
                    width: deviceRows.width

                    Item {
                        width: parent.width
                        height: Theme.rowHeight

                        Rectangle {
                            id: deviceIcon
                            anchors.left: parent.left
                            anchors.leftMargin: Theme.rowPadding
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            radius: width / 2
                            gradient: Gradient {
                                GradientStop { position: 0; color: center.signedIn ? Theme.accountCardTop : Theme.inactiveLight }
                                GradientStop { position: 1; color: center.signedIn ? Theme.accountCardBottom : Theme.inactive }
                            }
                            Image {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                source: "qrc:/qt/qml/Tarnwick/assets/images/devices.svg"
                                sourceSize: Qt.size(44, 44)
                            }
                        }
                        Column {
                            anchors { left: deviceIcon.right; leftMargin: Theme.groupGap; verticalCenter: parent.verticalCenter }
                            spacing: Theme.lineGap
                            Text {
                                objectName: "deviceName" + index
                                color: Theme.plainText
                                anchors.left: parent.left
                                text: name
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.bodySize
                            }
                            Row {
                                anchors.left: parent.left
                                spacing: Theme.listGap
                                readonly property color statusColor:
                                    status === "subscribing" ? Theme.success : Theme.inactive
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 8
                                    height: 8
                                    radius: width / 2
                                    color: parent.statusColor
                                }
                                Text {
                                    objectName: "deviceStatus" + index
                                    text: status === "subscribing" ? qsTrId("user_center_device_subscribing")
                                        : status === "sharing" ? qsTrId("user_center_device_sharing")
                                        : qsTrId("user_center_device_logged_out")
                                    font.pixelSize: Theme.captionSize
                                    color: parent.statusColor
                                }
                            }
                        }
                        Text {
                            objectName: "unbindButton" + index
                            visible: canUnbind
                            anchors { right: parent.right; rightMargin: Theme.rowPadding; verticalCenter: parent.verticalCenter }
                            text: qsTrId("user_center_unbind")
                            font.pixelSize: Theme.messageSize
                            font.bold: true
                            color: Theme.alert
                            PressArea {
                                anchors.margins: -8
                                name: parent.text + " " + name
                                onActivated: center.unbind(uid)
                            }
                        }
                    }
                    Rectangle {
                        visible: index < deviceList.count - 1
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width - 2 * Theme.rowPadding
                        height: 1
                        color: Theme.divider
                    }
                }
            }
        }
    }
}
