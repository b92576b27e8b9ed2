import QtQuick
import Zorvek

// A tab's folder failure: a full-width amber strip with a warning icon, the message and a close
// mark that dismisses it.
Rectangle {
    id: banner

    required property string message

    signal closeRequested

    objectName: "tabErrorBanner"
    implicitHeight: Math.max(44, text.implicitHeight + 20)
    color: "#FFF3CD"

    AppIcon {
        id: icon

        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "warning"
        color: "#856404"
    }

    Text {
        id: text

        objectName: "tabErrorText"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: closeMark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: banner.message
        textFormat: Text.PlainText
        font: AppTheme.light.bodyMedium
        color: "#856404"
        wrapMode: Text.Wrap
    }

    AppIconButton {
        id: closeMark

        objectName: "tabErrorClose"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "close"
        iconColor: "#856404"
        focusPolicy: Qt.NoFocus
        onClicked: banner.closeRequested()
    }
}
