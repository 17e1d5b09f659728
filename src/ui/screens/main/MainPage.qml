import QtQuick
import QtQuick.Controls
import Tarnwick

// The hub of the client: the big connect button, the time left and the selected server; while
// connected with the whole device a badge says so, and while the internet is held blocked after
// the tunnel dropped, a notice says why and offers to unblock.
Rectangle {
    id: page

    property int navigatorId: 0

    readonly property bool isTall: height > Theme.tallThreshold
    readonly property real buttonSide: height > 1100 ? 580 : 380
    // The decorations move only while the window can be seen: a minimised or hidden window costs
    // no frames.
    readonly property bool onScreen: visible && Window.visibility !== Window.Minimized && Window.visibility !== Window.Hidden
    readonly property real flexibleUnit: Math.max(0, height - topBar.height - button.height - timeLeft.height
                                                  - trafficLine.height - locationCard.height - 24
                                                  - (blockedNotice.visible ? blockedNotice.height + Theme.gap : 0)) / (12 + (isTall ? 6 : 1) + 24)

    color: Theme.background

    MainScreenLogic {
        id: logic
        onSystemProxyHintRequested: Navigator.modal(Navigator.Notice, true, {
            title: qsTrId("system_proxy_manual_title"),
            message: qsTrId("system_proxy_manual_hint"),
            buttonText: qsTrId("system_proxy_manual_ok")
        })
    }

    Column {
        anchors.fill: parent
        anchors.margins: Theme.compactPagePadding

        // The top bar: the name and the help badge at the leading end, the VIP and settings
        // pictures at the trailing end; Tab walks them in this order.
        Item {
            id: topBar
            width: parent.width
            height: 60

            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                spacing: Theme.badgeGap

                Text {
                    objectName: "titleText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Tarnwick"
                    color: Theme.primaryText
                    font.pixelSize: Theme.wordmarkSize
                    PressArea {
                        objectName: "titleButton"
                        name: parent.text
                        description: qsTrId("title_what_you_want")
                        onActivated: Navigator.open(Navigator.Assistant, Navigator.Fade, 500)
                    }
                }

                Item {
                    id: helpBadge
                    objectName: "helpBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40

                    Image {
                        anchors.fill: parent
                        source: "qrc:/qt/qml/Tarnwick/assets/images/happyPuxs.png"
                        sourceSize: Qt.size(80, 80)
                        Accessible.ignored: true
                    }
                    Rectangle {
                        id: redDot
                        objectName: "redDot"
                        width: 10
                        height: 10
                        radius: width / 2
                        color: Theme.alert
                        anchors { top: parent.top; right: parent.right }
                        visible: logic.connected || logic.firstUse
                        opacity: logic.connected ? 1 : Math.min(1, blink.level)

                        QtObject {
                            id: blink
                            property real level: 0
                        }
                        SequentialAnimation {
                            running: logic.firstUse && !logic.connected && page.onScreen
                            loops: Animation.Infinite
                            NumberAnimation { target: blink; property: "level"; from: 0; to: 1.2; duration: 1200; easing.type: Easing.InOutQuad }
                            NumberAnimation { target: blink; property: "level"; from: 1.2; to: 0; duration: 1200; easing.type: Easing.InOutQuad }
                        }
                    }
                    ToolTip {
                        id: helpTip
                        objectName: "helpTip"
                        text: qsTrId("main_what_help_tips")
                        timeout: 3000
                        contentItem: Text {
                            text: helpTip.text
                            textFormat: Text.PlainText
                            color: Theme.toastText
                            font.pixelSize: Theme.messageSize
                        }
                    }
                    // The tip also shows while the pointer rests on the badge or the keyboard is on it.
                    HoverHandler {
                        id: badgeHover
                        onHoveredChanged: hovered ? helpTip.open() : helpTip.close()
                    }
                    PressArea {
                        objectName: "helpButton"
                        frameRadius: helpBadge.width / 2
                        name: qsTrId("title_what_you_want")
                        description: qsTrId("main_what_help_tips")
                        onActivated: Navigator.open(Navigator.Assistant, Navigator.Fade, 500)
                        onActiveFocusChanged: activeFocus ? helpTip.open() : helpTip.close()
                    }
                }
            }

            // Between the two ends: nothing there moves when it comes and goes.
            Rectangle {
                objectName: "fullDeviceBadge"
                anchors.centerIn: parent
                visible: logic.fullDevice
                width: badgeText.implicitWidth + 2 * Theme.barPadding
                height: badgeText.implicitHeight + Theme.listGap
                radius: height / 2
                color: Theme.surface
                border.color: Theme.success
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: qsTrId("main_full_device_badge")
                    color: Theme.success
                    font.pixelSize: Theme.captionSize
                    font.bold: true
                }
            }

            Row {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: Theme.iconGap

                Image {
                    id: vip
                    objectName: "vipButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60; height: 60
                    source: "qrc:/qt/qml/Tarnwick/assets/images/vip.svg"
                    sourceSize: Qt.size(120, 120)
                    PressArea {
                        name: qsTrId("accessible_subscription")
                        onActivated: Navigator.open(Navigator.Subscription, Navigator.SlideFromBottom, 500)
                    }
                }
                Image {
                    id: settings
                    objectName: "settingsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30; height: 30
                    source: "qrc:/qt/qml/Tarnwick/assets/images/setting.svg"
                    sourceSize: Qt.size(60, 60)
                    PressArea {
                        name: qsTrId("user_center_page_name")
                        onActivated: Navigator.open(Navigator.UserCenter, Navigator.SlideFromRight, 500)
                    }
                }
            }
        }

        Item { width: 1; height: page.flexibleUnit * 12 }

        ConnectButton {
            id: button
            objectName: "connectButton"
            anchors.horizontalCenter: parent.horizontalCenter
            side: page.buttonSide
            onScreen: page.onScreen
            connectState: logic.connectState
            onTapped: shownState => logic.tap(shownState)
        }

        Item { width: 1; height: page.flexibleUnit * (page.isTall ? 6 : 1) }

        BlockedNotice {
            id: blockedNotice
            objectName: "blockedNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 420)
            visible: logic.blocking
            onUnblockPressed: logic.unblock()
        }
        Item { width: 1; height: Theme.gap; visible: blockedNotice.visible }

        Text {
            id: timeLeft
            objectName: "timeLeftText"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: qsTrId("main_time_left") + ": " + logic.timeLeftText
            font.pixelSize: Theme.leadSize
            color: Theme.bodyText
        }

        TrafficLine {
            id: trafficLine
            anchors.horizontalCenter: parent.horizontalCenter
            watching: page.onScreen
        }

        Item { width: 1; height: Theme.groupGap }

        Rectangle {
            id: locationCard
            objectName: "locationCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 420)
            height: 56
            radius: Theme.cardRadius
            color: Theme.surface
            border.color: Theme.cardBorder

            Row {
                anchors.fill: parent
                anchors.margins: Theme.barPadding
                spacing: Theme.groupGap
                Text { text: "\u{1F4CD}"; font.pixelSize: Theme.symbolSize; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                Text {
                    objectName: "locationName"
                    color: Theme.plainText
                    width: parent.width - 2 * 32 - 2 * parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: logic.locationName
                    textFormat: Text.PlainText
                    // At the leading end in either direction, whatever the name's own script.
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: Theme.leadSize
                    elide: Text.ElideRight
                }
                Text {
                    // Points toward the trailing end, where the list comes from.
                    text: Theme.rightToLeft ? "\u2039" : "\u203A"
                    font.pixelSize: Theme.chevronSize
                    color: Theme.inactive
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
            }
            PressArea {
                objectName: "locationButton"
                frameRadius: Theme.cardRadius
                name: qsTrId("location_page_name") + ": " + logic.locationName
                onActivated: logic.chooseLocation()
            }
        }
    }

    // On the first start the help tooltip shows itself shortly after the screen appears.
    Timer {
        interval: 300
        running: logic.firstUse
        onTriggered: helpTip.open()
    }
}
