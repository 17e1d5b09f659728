import QtQuick
import QtQuick.Controls
import Tarnwick

// The service's subscription offer. Nothing can be bought on this platform: "continue" and
// "Restore" do nothing, and every opening says so in a notice.
Rectangle {
    id: page

    property int navigatorId: 0
    readonly property bool isWideLayout: width > Theme.wideThreshold
    readonly property bool isTall: height > Theme.tallThreshold

    // Built when the page opens; the names and captions stay in English.
    readonly property var features: [
        { name: "Works-anytime", caption: "Feature 1", rating: 5, comment: qsTrId("subscription_review_dev_team_comment") },
        { name: "Private & Secure", caption: "Feature 2", rating: 5, comment: qsTrId("subscription_review_boss_comment") },
        { name: "Multi-platform", caption: "Feature 3", rating: 4, comment: qsTrId("subscription_review_testing_team_comment") }
    ]

    color: Theme.background

    // Once the first frame is on screen.
    Timer {
        interval: 0
        running: true
        onTriggered: Navigator.modal(Navigator.Notice, true, {
            title: qsTrId("subscription_platform_unsupported_title"),
            message: qsTrId("subscription_platform_unsupported_message"),
            buttonText: qsTrId("subscription_platform_unsupported_button_ok")
        })
    }

    ToolButton {
        objectName: "closeButton"
        anchors { top: parent.top; right: parent.right; margins: Theme.gap }
        text: "\u2715"
        font.pixelSize: Theme.symbolSize
        ToolTip.visible: hovered
        ToolTip.text: "Close"
        Accessible.name: "Close"
        onClicked: Navigator.closeScreen()
    }

    Column {
        id: content
        width: Math.min(parent.width - 2 * Theme.pagePadding, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.sectionGap

        Image {
            objectName: "subscriptionMascot"
            Accessible.ignored: true
            visible: page.isTall
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 150
            source: "qrc:/qt/qml/Tarnwick/assets/images/pux_glasses.png"
            sourceSize: Qt.size(300, 300)
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "subscriptionTitle"
            color: Theme.plainText
            width: parent.width
            text: qsTrId("subscription_title")
            font.pixelSize: Theme.headlineSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        ListView {
            id: carousel
            objectName: "featureCarousel"
            readonly property real pageWidth: page.isWideLayout ? width / 2 : width * 0.92
            width: parent.width
            height: 140
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: (width - pageWidth) / 2
            preferredHighlightEnd: (width + pageWidth) / 2
            highlightMoveDuration: 250
            currentIndex: 1
            clip: true
            model: page.features

            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                width: carousel.pageWidth
                height: carousel.height

                Rectangle {
                    objectName: "featureCard" + slot.index
                    anchors.fill: parent
                    anchors.margins: Theme.groupGap / 2
                    radius: Theme.cardRadius
                    color: Theme.quietCard
                    border.color: Theme.cardBorder

                    Column {
                        anchors.fill: parent
                        anchors.margins: Theme.compactCardPadding
                        spacing: Theme.listGap

                        // The card's lines start at the leading edge, in either direction.
                        Text {
                            objectName: "featureName" + slot.index
                            color: Theme.plainText
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            text: slot.modelData.name
                            font.pixelSize: Theme.headingSize
                            font.bold: true
                        }
                        Row {
                            width: parent.width
                            spacing: Theme.lineGap
                            Text { text: "\u25C6"; font.pixelSize: Theme.tagSize; color: Theme.inactive }
                            Text { text: slot.modelData.caption; font.pixelSize: Theme.captionSize; color: Theme.inactive }
                        }
                        Text {
                            objectName: "featureStars" + slot.index
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            text: "\u2605".repeat(slot.modelData.rating) + "\u2606".repeat(5 - slot.modelData.rating)
                            font.pixelSize: Theme.ratingSize
                            color: Theme.rating
                        }
                        Text {
                            width: parent.width
                            text: slot.modelData.comment
                            font.pixelSize: Theme.detailSize
                            color: Theme.bodyText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        PrimaryButton {
            objectName: "subscribeButton"
            width: parent.width
            text: qsTrId("continue")
        }
        Text {
            width: parent.width
            text: qsTrId("subscription_secured_by_apple")
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.linkGap

            LinkText {
                objectName: "privacyLink"
                text: qsTrId("subscription_privacy_policy")
                onClicked: Links.openPrivacyPage()
            }
            LinkText {
                objectName: "restoreLink"
                text: qsTrId("subscription_restore")
            }
            LinkText {
                objectName: "termsLink"
                text: qsTrId("subscription_terms_of_use")
                onClicked: Links.openTermsPage()
            }
        }
    }
}
