import QtQuick
import QtQuick.Controls.Basic

// The light grey "Delete" pill of the header.
Button {
    id: control

    objectName: "deleteButton"
    text: "Delete"
    hoverEnabled: false
    implicitHeight: 36
    leftPadding: 12
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0

    contentItem: Row {
        spacing: 6

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            size: 20
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: AppTheme.light.buttonLabel
            color: AppTheme.light.text
        }
    }

    background: Rectangle {
        radius: height / 2
        color: "#EEEEEE"
    }
}
