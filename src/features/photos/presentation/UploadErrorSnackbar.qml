import QtQuick
import Zorvek

// The failure bar of a started tab: how many uploads failed, "Retry upload" and a close mark.
// Closing it hides it until more uploads have failed than at that moment; "Retry upload" sends
// every failed photo again and forgets the dismissal. The dismissal lives as long as the bar, so
// it starts again whenever the tab is shown or started anew.
Item {
    id: failureBar

    required property TabUploadsViewModel uploads
    property int dismissedCount: 0

    objectName: "uploadErrorSnackbar"
    visible: failureBar.uploads.failed > 0 && failureBar.dismissedCount < failureBar.uploads.failed
    implicitWidth: snackbar.implicitWidth
    implicitHeight: snackbar.implicitHeight

    AppSnackbar {
        id: snackbar
        anchors.fill: parent
        message: failureBar.uploads.failureText
        actionLabel: "Retry upload"
        onActionTriggered: {
            failureBar.dismissedCount = 0;
            failureBar.uploads.retryAllFailed();
        }
        onDismissed: failureBar.dismissedCount = failureBar.uploads.failed
    }
}
