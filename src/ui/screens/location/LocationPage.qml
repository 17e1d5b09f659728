import QtQuick
import QtQuick.Controls
import Tarnwick

// The list of servers to pick from: "FAST" first, then the starred and recently used servers,
// then the rest of the catalogue, best first; the search field above narrows it.
Rectangle {
    id: page

    property int navigatorId: 0

    color: Theme.pageGrey

    LocationScreenLogic {
        id: logic
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: Theme.barHeight
        color: Theme.surface

        BackButton {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        }
        Text {
            color: Theme.plainText
            anchors.centerIn: parent
            text: qsTrId("location_page_name")
            font.pixelSize: Theme.titleSize
            font.weight: Font.DemiBold
        }
    }

    TextField {
        id: searchField
        objectName: "searchField"
        anchors { top: titleBar.bottom; left: parent.left; right: parent.right; margins: Theme.compactPagePadding }
        placeholderText: qsTrId("location_search_hint")
        inputMethodHints: Qt.ImhNoPredictiveText
        font.pixelSize: Theme.bodySize
        focus: true
        Accessible.name: placeholderText
        onTextChanged: logic.search(text)
        background: Rectangle {
            radius: Theme.fieldRadius
            color: Theme.surface
            border.width: searchField.activeFocus ? 2 : 1
            border.color: searchField.activeFocus ? Theme.primary : Theme.fieldBorder
        }
    }

    ListView {
        id: list
        objectName: "serverList"
        anchors { top: searchField.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: Theme.compactPagePadding }
        clip: true
        spacing: Theme.gap
        model: logic.rows

        // Only "FAST" is left: the search found no server.
        footer: Text {
            objectName: "noMatch"
            width: list.width
            topPadding: Theme.sectionGap
            visible: list.count === 1 && searchField.text.trim().length > 0
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("location_no_match")
            font.pixelSize: Theme.messageSize
            color: Theme.mutedText
        }

        section.property: "section"
        section.delegate: Text {
            required property string section

            width: list.width
            // "FAST" stands alone, without a heading (ListView shows every section item, so it is empty).
            height: section === "fast" ? 0 : implicitHeight
            topPadding: Theme.groupGap
            bottomPadding: Theme.lineGap
            leftPadding: Theme.rowPadding
            rightPadding: Theme.rowPadding
            text: section === "fast" ? ""
                : section === "favourites" ? qsTrId("location_section_favourites")
                : section === "recent" ? qsTrId("location_section_recent")
                : qsTrId("location_section_all")
            font.pixelSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: Theme.secondaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        delegate: Rectangle {
            id: row
            objectName: "serverRow" + index
            width: list.width
            height: Theme.rowHeight
            radius: Theme.cardRadius
            color: Theme.surface

            required property int index
            required property string name
            required property string flag
            required property int averageRtt
            required property bool automatic
            required property bool favourite

            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: Theme.rowPadding }
                spacing: Theme.iconGap
                Text { objectName: "flag"; text: flag; textFormat: Text.PlainText; font.pixelSize: Theme.flagSize; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "name"; text: name; textFormat: Text.PlainText; font.pixelSize: Theme.leadSize; anchors.verticalCenter: parent.verticalCenter; color: Theme.plainText }
            }
            Text {
                objectName: "latency"
                anchors { right: star.visible ? star.left : parent.right; verticalCenter: parent.verticalCenter; rightMargin: star.visible ? 0 : Theme.rowPadding }
                text: averageRtt + " ms"
                textFormat: Text.PlainText
                font.pixelSize: Theme.messageSize
                color: Theme.mutedText
            }
            PressArea {
                frameRadius: Theme.cardRadius
                name: parent.name + ", " + parent.averageRtt + " ms"
                onActivated: logic.pick(index)
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
            }
            // Stars the server; "FAST" is no server and has none.
            Item {
                id: star
                objectName: "favouriteButton"
                visible: !row.automatic
                width: Theme.starButtonSize
                height: Theme.starButtonSize
                anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: Theme.lineGap }

                Text {
                    anchors.centerIn: parent
                    text: row.favourite ? "\u2605" : "\u2606"
                    font.pixelSize: Theme.symbolSize
                    color: row.favourite ? Theme.favourite : Theme.inactive
                }
                PressArea {
                    frameRadius: Theme.focusRadius
                    name: row.name + ", " + (row.favourite ? qsTrId("location_favourite_remove") : qsTrId("location_favourite_add"))
                    onActivated: logic.toggleFavourite(row.index)
                    onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(row.index, ListView.Contain)
                }
            }
        }
    }
}
