import QtQuick
import Tarnwick

// The client's dialog card: white, rounded, with the mascot on its top edge.
Item {
    id: card

    // A dialog sits outside the screens' tree: it mirrors for right-to-left languages on its own.
    LayoutMirroring.enabled: Theme.rightToLeft
    LayoutMirroring.childrenInherit: true

    default property alias content: body.data
    property real cardWidth: 360
    property int mascotSize: 96

    implicitWidth: cardWidth
    implicitHeight: background.height + mascotSize / 2

    Rectangle {
        id: background
        y: card.mascotSize / 2
        width: card.cardWidth
        height: body.implicitHeight + card.mascotSize / 2 + 40
        radius: Theme.dialogRadius
        color: Theme.surface

        Column {
            id: body
            anchors {
                top: parent.top
                topMargin: card.mascotSize / 2 + Theme.groupGap
                left: parent.left
                right: parent.right
                margins: Theme.cardPadding
            }
            spacing: Theme.groupGap
        }
    }

    Image {
        objectName: "mascot"
        Accessible.ignored: true
        source: "qrc:/qt/qml/Tarnwick/assets/images/pux_glasses.png"
        width: card.mascotSize
        height: card.mascotSize
        anchors.horizontalCenter: parent.horizontalCenter
        sourceSize: Qt.size(card.mascotSize * 2, card.mascotSize * 2)
        fillMode: Image.PreserveAspectFit
    }
}
