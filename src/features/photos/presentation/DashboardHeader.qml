import QtQuick

// The 60-pixel bar above a tab's photos: the three-state check with the counts on the left, and on
// the right the delete pill (while photos are selected) and the list and grid switches.
Rectangle {
    id: header

    property int totalCount: 0
    property int selectedCount: 0
    property string viewMode: "list"

    signal viewModeRequested(string mode)
    signal selectAllRequested(bool all)
    signal deleteRequested

    // 12 photos, 1 photo, 12 photos / 3 selected.
    function _countsText() {
        const photos = header.totalCount === 1 ? "1 photo" : header.totalCount + " photos";
        return header.selectedCount > 0 ? photos + " / " + header.selectedCount + " selected" : photos;
    }

    objectName: "dashboardHeader"
    implicitHeight: 60
    color: AppTheme.light.background

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        AppIconButton {
            objectName: "headerCheck"
            anchors.verticalCenter: parent.verticalCenter
            iconName: {
                if (header.selectedCount === 0)
                    return "radio-uncheck";
                return header.selectedCount === header.totalCount ? "radio-check" : "radio-min-check";
            }
            iconColor: "transparent"
            onClicked: header.selectAllRequested(header.selectedCount < header.totalCount)
        }

        Text {
            objectName: "headerCounts"
            anchors.verticalCenter: parent.verticalCenter
            text: header._countsText()
            font: AppTheme.light.titleMedium
            color: AppTheme.light.text
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        PhotoDeleteButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: header.selectedCount > 0
            onClicked: header.deleteRequested()
        }

        AppIconButton {
            objectName: "listViewSwitch"
            anchors.verticalCenter: parent.verticalCenter
            iconName: header.viewMode === "list" ? "list-selected" : "list-unselected"
            iconColor: "transparent"
            onClicked: header.viewModeRequested("list")
        }

        AppIconButton {
            objectName: "gridViewSwitch"
            anchors.verticalCenter: parent.verticalCenter
            iconName: header.viewMode === "grid" ? "grid-view-selected" : "grid-view-unselected"
            iconColor: "transparent"
            onClicked: header.viewModeRequested("grid")
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#E6E6E6"
    }
}
