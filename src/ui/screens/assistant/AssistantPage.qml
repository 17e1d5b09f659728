import QtQuick
import QtQuick.Controls
import Tarnwick

// Six one-tap purposes: five start an assistant flow, the last opens the user center.
Rectangle {
    id: page

    property int navigatorId: 0
    readonly property bool isWideLayout: width > Theme.wideThreshold

    color: Theme.pageGrey

    AssistantScreenLogic {
        id: assistant
    }

    readonly property var options: [
        { icon: "card.svg", label: "what_you_want_option_privacy_protection", option: AssistantScreenLogic.PrivacyProtection },
        { icon: "video.svg", label: "what_you_want_option_watch_uk_programs", option: AssistantScreenLogic.UkStreaming },
        { icon: "private.svg", label: "what_you_want_option_remove_verification", option: AssistantScreenLogic.WithoutIdLeak },
        { icon: "map.svg", label: "what_you_want_option_travel_home_env", option: AssistantScreenLogic.Travel },
        { icon: "lighthouse.svg", label: "what_you_want_option_fastest_speed", option: AssistantScreenLogic.Fastest },
        { icon: "pc.svg", label: "what_you_want_option_multi_device", option: AssistantScreenLogic.MultiDevice }
    ]

    Rectangle {
        id: titleBar
        width: parent.width
        height: Theme.barHeight
        color: Theme.surface

        BackButton {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "assistantTitle"
            color: Theme.plainText
            anchors.centerIn: parent
            text: qsTrId("title_what_you_want")
            font.pixelSize: Theme.titleSize
            font.weight: Font.DemiBold
        }
    }

    Flickable {
        id: body
        anchors { top: titleBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: content.height + 2 * Theme.pagePadding
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: Theme.pagePadding
            y: Theme.pagePadding
            width: body.width - 2 * Theme.pagePadding
            spacing: Theme.sectionGap

            Rectangle {
                objectName: "lazyPlanCard"
                width: parent.width
                height: 163
                radius: Theme.largeCardRadius
                color: Theme.surface

                Column {
                    anchors { left: parent.left; right: mascot.left; verticalCenter: parent.verticalCenter; leftMargin: Theme.cardPadding; rightMargin: Theme.groupGap }
                    spacing: Theme.gap
                    Text {
                        objectName: "lazyPlanTitle"
                        color: Theme.plainText
                        width: parent.width
                        text: qsTrId("what_you_want_lazy_plan_title")
                        font.pixelSize: Theme.cardTitleSize
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: qsTrId("what_you_want_lazy_plan_subtitle")
                        font.pixelSize: Theme.bodySize
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }

                // Rounded by clipping a plain picture inside a rounded frame.
                Rectangle {
                    id: mascot
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 2 }
                    width: 160
                    height: 160
                    radius: Theme.largeCardRadius
                    clip: true
                    color: "transparent"
                    Image {
                        objectName: "lazyPlanMascot"
                        Accessible.ignored: true
                        anchors.fill: parent
                        source: "qrc:/qt/qml/Tarnwick/assets/images/pux_glasses.png"
                        sourceSize: Qt.size(320, 320)
                        fillMode: Image.PreserveAspectCrop
                    }
                }
            }

            Grid {
                id: grid
                readonly property int cellWidth: (width - (columns - 1) * spacing) / columns
                readonly property real ratio: page.isWideLayout ? 1.5 : 1.25
                objectName: "optionGrid"
                width: parent.width
                columns: page.isWideLayout ? 3 : 2
                spacing: Theme.groupGap

                Repeater {
                    model: page.options

                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        required property int index
                        readonly property real innerHeight: height - 24

                        objectName: "option" + index
                        width: grid.cellWidth
                        height: grid.cellWidth / grid.ratio
                        radius: Theme.cardRadius
                        color: Theme.surface

                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 16
                            spacing: Theme.lineGap
                            Image {
                                anchors.horizontalCenter: parent.horizontalCenter
                                height: card.innerHeight * (page.isWideLayout ? 0.66 : 0.68)
                                width: height
                                source: "qrc:/qt/qml/Tarnwick/assets/images/" + card.modelData.icon
                                Accessible.ignored: true
                                sourceSize: Qt.size(width * 2, height * 2)
                                fillMode: Image.PreserveAspectFit
                            }
                            Text {
                                objectName: "optionLabel" + card.index
                                width: parent.width
                                text: qsTrId(card.modelData.label)
                                font.pixelSize: Theme.tagSize
                                color: Theme.pictureLabel
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                        }

                        PressArea {
                            frameRadius: Theme.cardRadius
                            name: qsTrId(card.modelData.label)
                            onActivated: assistant.choose(card.modelData.option)
                        }
                    }
                }
            }
        }
    }
}
