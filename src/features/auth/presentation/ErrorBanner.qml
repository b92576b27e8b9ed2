import QtQuick

// A failure's message in small red text on the theme's light red, with rounded corners.
Rectangle {
    id: root

    property string message

    implicitWidth: messageText.implicitWidth + 2 * 12
    implicitHeight: messageText.implicitHeight + 2 * 10
    radius: 8
    color: AppTheme.light.errorBackground

    Text {
        id: messageText

        objectName: "errorBannerText"
        x: 12
        y: 10
        width: root.width - 2 * 12
        text: root.message
        textFormat: Text.PlainText
        font: AppTheme.light.bodySmall
        color: AppTheme.light.error
        wrapMode: Text.Wrap
    }
}
