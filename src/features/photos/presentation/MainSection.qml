import QtQuick
import Zorvek
import QtQuick.Controls.Basic

// The right-hand half of a tab: the header, then the tab's photos as a list or a grid (or the
// spinner while they are restored, or the empty state), and while the tab is started the failure
// bar and the progress card floating at the bottom.
Item {
    id: root

    required property PhotoSectionViewModel section

    // Asks before removing the selected photos; only "Delete" goes on.
    function _handleDelete() {
        const one = root.section.selectedCount === 1;
        deleteDialog.title = one ? "Delete photo?" : "Delete photos?";
        deleteDialog.text = one ? "Remove photo from Zorvek Uploader. It won't be removed from albums it's already been uploaded to." : "Remove photos from Zorvek Uploader. They won't be removed from albums they've already been uploaded to.";
        deleteDialog.open();
    }

    objectName: "mainSection"
    clip: true

    DashboardHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        totalCount: root.section.totalCount
        selectedCount: root.section.selectedCount
        viewMode: root.section.viewMode
        onViewModeRequested: mode => root.section.setViewMode(mode)
        onSelectAllRequested: all => root.section.handleSelectAll(all)
        onDeleteRequested: root._handleDelete()
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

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

        ListView {
            id: list
            objectName: "photoList"
            anchors.fill: parent
            visible: !root.section.loading && root.section.totalCount > 0 && root.section.viewMode !== "grid"
            model: visible ? root.section.photos : null
            boundsBehavior: Flickable.StopAtBounds
            // Not reused: a delegate put back for reuse while rows were inserted above it stayed
            // on show with the photo it had before.
            reuseItems: false
            ScrollBar.vertical: ScrollBar {}

            // Delegates reach the section by id; the lint of Qt 6.4 cannot be told they are bound.
            // qmllint disable unqualified
            delegate: PhotoListItem {
                width: list.width
                selectionMode: root.section.selectionMode
                showStatus: root.section.isWatching
                onSelectionToggled: (path, selected) => root.section.toggle(path, selected)
                onRetryRequested: path => root.section.retry(path)
            }
            // qmllint enable unqualified
        }

        GridView {
            id: grid

            // As many tiles per row as fit at most 296 pixels wide, sharing the row equally.
            readonly property int columns: Math.max(1, Math.ceil(width / 296))

            objectName: "photoGrid"
            anchors.fill: parent
            visible: !root.section.loading && root.section.totalCount > 0 && root.section.viewMode === "grid"
            model: visible ? root.section.photos : null
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            cellWidth: width / columns
            cellHeight: cellWidth * 44 / 37
            ScrollBar.vertical: ScrollBar {}

            // Delegates reach the section by id; the lint of Qt 6.4 cannot be told they are bound.
            // qmllint disable unqualified
            delegate: PhotoGridItem {
                width: grid.cellWidth
                height: grid.cellHeight
                selectionMode: root.section.selectionMode
                showStatus: root.section.isWatching
                onSelectionToggled: (path, selected) => root.section.toggle(path, selected)
                onRetryRequested: path => root.section.retry(path)
            }
            // qmllint enable unqualified
        }

        Loader {
            objectName: "failureBarLoader"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 20
            anchors.bottomMargin: 16
            active: root.section.isWatching
            // qmllint disable unqualified
            sourceComponent: UploadErrorSnackbar {
                uploads: root.section.uploads
            }
            // qmllint enable unqualified
        }

        Loader {
            objectName: "progressCardLoader"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 20
            anchors.bottomMargin: 16
            active: root.section.isWatching
            // qmllint disable unqualified
            sourceComponent: UploadProgressOverlay {
                uploads: root.section.uploads
            }
            // qmllint enable unqualified
        }
    }

    AppSimpleDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        cancelText: "Cancel"
        confirmText: "Delete"
        confirmColor: "#D32F2F"
        onCancelled: deleteDialog.close()
        onConfirmed: {
            deleteDialog.close();
            root.section.deleteSelection();
        }
    }
}
