import QtQuick
import QtQuick.Layouts
import Zorvek

// The content of the tab on show: the watcher's error banner when there is one, then the album
// panel on the left and the photos filling the rest. Made anew for every tab that comes on
// show. Each change of the tab's storage allowance to full opens the storage-full dialog once.
Item {
    id: content

    required property TabContentViewModel viewModel

    objectName: "tabContent"

    Connections {
        target: content.viewModel

        function onStorageFullRaised() {
            storageFullDialog.open();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabErrorBanner {
            Layout.fillWidth: true
            visible: content.viewModel.errorText.length > 0
            message: content.viewModel.errorText
            onCloseRequested: content.viewModel.clearError()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            AlbumPickerPanel {
                Layout.preferredWidth: 255
                Layout.fillHeight: true
                panel: content.viewModel.panel
            }

            MainSection {
                Layout.fillWidth: true
                Layout.fillHeight: true
                section: content.viewModel.photos
            }
        }
    }

    StorageFullDialog {
        id: storageFullDialog

        section: content.viewModel.photos
    }
}
