import QtQuick
import QtQuick.Controls
import Tarnwick

// Stands in for a screen that is not built yet: a title bar with a back arrow.
Rectangle {
    id: page

    property int navigatorId: 0
    property string screenName

    color: "white"

    BackButton {
        anchors.left: parent.left
    }
    Text {
        anchors.centerIn: parent
        text: page.screenName
        font.pixelSize: 18
        color: Theme.secondaryText
    }
}
