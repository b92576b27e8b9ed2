import QtQuick

// The veil over the window while files are dragged over it. It takes no pointer input: clicks
// and the wheel reach whatever lies below.
Rectangle {
    objectName: "dropVeil"
    color: Qt.rgba(1, 1, 1, 0.9)

    Column {
        anchors.centerIn: parent
        spacing: 8

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "add-photo"
            size: 32
        }

        Text {
            objectName: "dropVeilText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Drop files anywhere to upload"
            font: AppTheme.light.titleMedium
            color: AppTheme.light.text
        }
    }
}
