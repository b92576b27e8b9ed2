import QtQuick
import QtQuick.Controls.Basic

// The right-hand half of a tab: the header and the tab's photos.
Item {
    id: root

    required property PhotoSectionViewModel section

    objectName: "mainSection"

    Text {
        id: counts
        objectName: "photoCount"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        text: root.section.totalCount === 1 ? "1 photo" : root.section.totalCount + " photos"
        font: AppTheme.light.titleMedium
        color: AppTheme.light.text
    }

    BusyIndicator {
        objectName: "photosLoading"
        anchors.centerIn: parent
        running: root.section.loading
        visible: running
    }

    Column {
        objectName: "photosEmpty"
        anchors.centerIn: parent
        spacing: 8
        visible: !root.section.loading && root.section.totalCount === 0

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No photos yet"
            font: AppTheme.light.titleMedium
            color: AppTheme.light.text
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Choose files or set a watch folder to add photos for upload."
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.secondaryText
        }
    }
}
