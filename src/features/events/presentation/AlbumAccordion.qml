pragma ComponentBehavior: Bound

import QtQuick
import Zorvek

// One album of the picker's list: a row with a check mark (shown while one of its sections is
// the selected one), the name and an arrow; tapping the row expands or collapses it. Expanded,
// its sections follow, indented, each with its own check mark, and then "Add section".
Column {
    id: accordion

    required property AlbumPickerViewModel viewModel
    required property string albumId
    required property string name
    required property bool expanded
    required property bool hasSelectedSection
    required property SectionListModel sections

    Rectangle {
        objectName: "album:" + accordion.albumId
        width: accordion.width
        height: 48
        color: albumArea.pressed ? "#F4F7F9" : "transparent"

        AppIcon {
            id: albumCheck

            objectName: "albumCheck"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            name: "check"
            size: 20
            color: AppTheme.light.primary
            // Keeps its room when hidden, so names line up.
            opacity: accordion.hasSelectedSection ? 1 : 0
        }

        Text {
            anchors.left: albumCheck.right
            anchors.leftMargin: 12
            anchors.right: arrow.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: accordion.name
            textFormat: Text.PlainText
            font: AppTheme.light.titleMedium
            color: AppTheme.light.text
            elide: Text.ElideRight
        }

        AppIcon {
            id: arrow

            objectName: "albumArrow"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            name: accordion.expanded ? "arrow-up" : "arrow-down"
            size: 20
            color: AppTheme.light.secondaryText
        }

        MouseArea {
            id: albumArea

            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: accordion.viewModel.toggleAlbum(accordion.albumId)
        }
    }

    Column {
        width: accordion.width
        visible: accordion.expanded

        Repeater {
            model: accordion.sections

            delegate: Rectangle {
                id: sectionRow

                required property string sectionId
                required property string name
                required property bool selected

                objectName: "section:" + sectionRow.sectionId
                width: accordion.width
                height: 44
                color: sectionArea.pressed ? "#F4F7F9" : "transparent"

                AppIcon {
                    id: sectionCheck

                    objectName: "sectionCheck"
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 20
                    color: AppTheme.light.primary
                    opacity: sectionRow.selected ? 1 : 0
                }

                Text {
                    anchors.left: sectionCheck.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: sectionRow.name
                    textFormat: Text.PlainText
                    font: AppTheme.light.bodyMedium
                    color: AppTheme.light.text
                    elide: Text.ElideRight
                }

                MouseArea {
                    id: sectionArea

                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: accordion.viewModel.selectSection(accordion.albumId, sectionRow.sectionId)
                }
            }
        }

        Rectangle {
            objectName: "addSection:" + accordion.albumId
            width: accordion.width
            height: 44
            color: addArea.pressed ? "#F4F7F9" : "transparent"

            AppIcon {
                id: addIcon

                x: 40
                anchors.verticalCenter: parent.verticalCenter
                name: "add"
                size: 20
                color: AppTheme.light.primary
            }

            Text {
                anchors.left: addIcon.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Add section"
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.text
            }

            MouseArea {
                id: addArea

                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: accordion.viewModel.addSection(accordion.albumId)
            }
        }
    }
}
