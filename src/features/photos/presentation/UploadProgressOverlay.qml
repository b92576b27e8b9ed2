import QtQuick
import Zorvek

// The progress card of a started tab, shown while any of its uploads waits or runs: how many
// photos are not uploaded yet (failed ones included) and a bar filled to the share done.
Item {
    id: card

    required property TabUploadsViewModel uploads

    objectName: "uploadProgressOverlay"
    visible: card.uploads.progressVisible
    implicitWidth: 260
    implicitHeight: 60

    // A soft shadow: a few widening translucent outlines below the card.
    Repeater {
        model: 4

        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1)
            anchors.topMargin: -(index)
            radius: 12 + index + 1
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.05 - index * 0.01)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: AppTheme.light.background

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8

            Text {
                objectName: "uploadProgressText"
                width: parent.width
                text: card.uploads.progressText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.text
            }

            Rectangle {
                objectName: "uploadProgressTrack"
                width: parent.width
                height: 4
                radius: 2
                color: "#E0E0E0"

                Rectangle {
                    objectName: "uploadProgressFill"
                    width: parent.width * card.uploads.progressFraction
                    height: parent.height
                    radius: 2
                    color: AppTheme.light.primary
                }
            }
        }
    }
}
