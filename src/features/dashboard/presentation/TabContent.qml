import QtQuick
import QtQuick.Controls.Basic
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

            // The album panel's place.
            Item {
                objectName: "albumPickerPanel"
                Layout.preferredWidth: 255
                Layout.fillHeight: true
            }

            // The photos' place.
            Item {
                objectName: "mainSection"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    // Stands in for the storage-full dialog until the photo section's own exists.
    Popup {
        id: storageFullDialog

        property int timesOpened: 0

        objectName: "storageFullDialog"
        anchors.centerIn: parent
        modal: true
        padding: 24
        onOpened: timesOpened += 1

        contentItem: Column {
            spacing: 16

            Text {
                text: "Your storage is full"
                font: AppTheme.light.titleMedium
                color: AppTheme.light.text
            }

            Text {
                text: "To continue uploading photos, upgrade your plan for more storage."
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
            }

            AppButton {
                anchors.right: parent.right
                variant: AppButton.Text
                text: "Cancel"
                onClicked: storageFullDialog.close()
            }
        }
    }
}
