import QtQuick
import Tarnwick

// The first screen: the logo, one of three progress labels, the product name.
Rectangle {
    id: page

    property int navigatorId: 0

    color: Theme.background

    LoadingScreenLogic {
        id: logic
    }

    // Flexible space above the logo, between label and name, and below, in the ratio 4 : 2 : 2.
    readonly property real flexibleUnit: Math.max(0, height - logo.height - 40 - label.height - productName.height) / 8

    Column {
        anchors.fill: parent

        Item { width: 1; height: page.flexibleUnit * 4 }
        Image {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 200
            source: "qrc:/qt/qml/Tarnwick/assets/images/pux_glasses.png"
            sourceSize: Qt.size(400, 400)
            fillMode: Image.PreserveAspectFit
        }
        Item { width: 1; height: 40 }
        Text {
            id: label
            objectName: "loadingLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: logic.label
            color: Theme.primaryText
            font.pixelSize: Theme.statusSize
        }
        Item { width: 1; height: page.flexibleUnit * 2 }
        Text {
            id: productName
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tarnwick VPN"
            color: Theme.secondaryText
            font.pixelSize: Theme.leadSize
        }
    }

    // Consent and loading begin once the page is on screen.
    Timer {
        interval: 0
        running: true
        onTriggered: logic.pageShown()
    }
}
