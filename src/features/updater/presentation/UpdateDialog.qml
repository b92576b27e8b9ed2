import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// Offers the newer build. "Update" downloads it with a progress bar (running indeterminate while
// the length is unknown) and starts its installer; "Retry" after a failure does the same again;
// "Not now" closes the dialog and forgets the offer until the next check. Both buttons wait while
// the download runs. Once the download is done the dialog closes itself and the flow returns to
// idle while the installer starts. A click outside does not close it.
AppSimpleDialog {
    id: dialog

    required property UpdateViewModel viewModel
    readonly property bool downloading: dialog.viewModel.status === UpdateViewModel.Downloading
    readonly property bool failed: dialog.viewModel.status === UpdateViewModel.Error

    function closeWhenReady() {
        if (dialog.opened || dialog.visible)
            dialog.close();
        dialog.viewModel.dismiss();
    }

    objectName: "updateDialog"
    closePolicy: Popup.NoAutoClose
    title: "New version available"
    text: dialog.downloading ? "Downloading version " + dialog.viewModel.versionName + "…" : "Update Zorvek Uploader to the latest version."
    cancelText: "Not now"
    confirmText: dialog.failed ? "Retry" : "Update"
    cancelEnabled: !dialog.downloading
    confirmEnabled: !dialog.downloading

    onCancelled: {
        dialog.close();
        dialog.viewModel.dismiss();
    }
    onConfirmed: dialog.viewModel.downloadAndOpen()

    ProgressBar {
        id: bar

        objectName: "updateProgress"
        width: parent.width
        height: 4
        visible: dialog.downloading
        from: 0
        to: 1
        value: dialog.viewModel.progress
        indeterminate: dialog.viewModel.progress <= 0

        background: Rectangle {
            implicitHeight: 4
            color: AppTheme.light.disabledContainer
            radius: 2
        }

        // Drawn like the upload card's bar: a filled share of the track, or without a known
        // length a segment that runs across it again and again.
        contentItem: Item {
            implicitHeight: 4
            clip: true

            Rectangle {
                objectName: "updateProgressFill"
                visible: !bar.indeterminate
                width: parent.width * bar.visualPosition
                height: parent.height
                radius: 2
                color: AppTheme.light.primary
            }

            Rectangle {
                objectName: "updateProgressRunner"
                visible: bar.indeterminate
                width: parent.width / 3
                height: parent.height
                radius: 2
                color: AppTheme.light.primary

                NumberAnimation on x {
                    running: bar.indeterminate && bar.visible
                    loops: Animation.Infinite
                    from: -bar.availableWidth / 3
                    to: bar.availableWidth
                    duration: 1200
                }
            }
        }
    }

    Text {
        objectName: "updateError"
        width: parent.width
        visible: dialog.failed
        text: dialog.viewModel.errorMessage.length > 0 ? dialog.viewModel.errorMessage : "Download failed."
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.error
        wrapMode: Text.Wrap
    }

    Connections {
        target: dialog.viewModel

        function onStateChanged() {
            if (dialog.viewModel.status === UpdateViewModel.ReadyToInstall)
                closeLater.start();
        }
    }

    // Closes after the state change has been delivered to every listener.
    Timer {
        id: closeLater

        interval: 0
        onTriggered: dialog.closeWhenReady()
    }
}
