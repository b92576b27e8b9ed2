import QtQuick

// A photo's upload status: a spinner while it waits or uploads, the uploaded mark when done, and
// when failed the retry control (which emits retryRequested()) followed by the failed mark.
Row {
    id: actions

    property string status: "uploading"

    signal retryRequested

    objectName: "statusActions"
    spacing: 4

    UploadingIndicator {
        anchors.verticalCenter: parent.verticalCenter
        visible: actions.status === "uploading"
    }

    AppIcon {
        objectName: "uploadedMark"
        anchors.verticalCenter: parent.verticalCenter
        visible: actions.status === "done"
        name: "upload-status-uploaded"
    }

    AppIcon {
        objectName: "retryButton"
        anchors.verticalCenter: parent.verticalCenter
        visible: actions.status === "failed"
        name: "upload-status-failed-retry"

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: actions.retryRequested()
        }
    }

    AppIcon {
        objectName: "failedMark"
        anchors.verticalCenter: parent.verticalCenter
        visible: actions.status === "failed"
        name: "upload-status-failed"
    }
}
