import QtQuick

// The brand mark in the top-left corner of the splash and the login screens: the application
// icon with rounded corners, then the title, on one line and only as wide as its content.
Row {
    objectName: "brandingColumn"
    spacing: 8

    AppIcon {
        objectName: "brandingIcon"
        anchors.verticalCenter: parent.verticalCenter
        name: "app_icon_128"
        size: 20
        radius: 6
    }

    Text {
        objectName: "brandingTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: "Zorvek Uploader"
        font: AppTheme.light.titleMedium
        color: AppTheme.light.text
        wrapMode: Text.NoWrap
    }
}
