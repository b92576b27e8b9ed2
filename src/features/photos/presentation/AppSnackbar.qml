import QtQuick

// The program's message bar: black with rounded corners, 44 pixels high and at least 376 wide,
// growing with its message; an action label and a close mark on the right.
Rectangle {
    id: bar

    property string message
    property string actionLabel

    signal actionTriggered
    signal dismissed

    objectName: "snackbar"
    implicitWidth: Math.max(376, content.implicitWidth + 32)
    implicitHeight: 44
    radius: 8
    color: AppTheme.light.snackBarBackground

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Text {
            objectName: "snackbarMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, bar.width - 32 - actionLabelText.width - closeMark.width - 2 * content.spacing)
            text: bar.message
            textFormat: Text.PlainText
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.snackBarText
            maximumLineCount: 1
        }

        Text {
            id: actionLabelText
            objectName: "snackbarAction"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.actionLabel
            font: AppTheme.light.buttonLabel
            color: AppTheme.light.snackBarText

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.actionTriggered()
            }
        }

        AppIcon {
            id: closeMark
            objectName: "snackbarClose"
            anchors.verticalCenter: parent.verticalCenter
            name: "close"
            color: AppTheme.light.snackBarText

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.dismissed()
            }
        }
    }
}
