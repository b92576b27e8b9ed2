import QtQuick
import Zorvek

// The column on the left of a tab's content: the album and section photos go to, the watch
// folder, "Choose files" and the start/stop switch. It keeps no state; everything comes from the
// tab's panel model. The four controls carry the guided tour's anchors as object names.
Rectangle {
    id: root

    required property AlbumPanelViewModel panel

    objectName: "albumPickerPanel"
    implicitWidth: 255
    implicitHeight: content.implicitHeight + 40
    color: AppTheme.light.background

    component Heading: Text {
        font: AppTheme.light.titleMedium
        color: AppTheme.light.text
        topPadding: 8
    }

    AlbumPickerHost {
        launcher: root.panel.albumPicker
    }

    Column {
        id: content

        x: 20
        y: 20
        width: 215
        spacing: 8

        Heading {
            text: "Upload to"
        }

        AlbumPanelField {
            objectName: "onboarding.albumPicker"
            text: root.panel.hasAlbum ? root.panel.albumLabel : "Select"
            clearable: root.panel.hasAlbum
            onClicked: root.panel.openAlbumPicker()
            onClearClicked: root.panel.clearAlbum()
        }

        Heading {
            text: "Set watch folder"
        }

        AlbumPanelField {
            objectName: "onboarding.watchFolder"
            text: root.panel.watchFolderText
            elide: Text.ElideLeft
            clearable: root.panel.hasWatchedFolder
            // With a folder set only the close mark answers.
            bodyEnabled: !root.panel.hasWatchedFolder
            tooltip: root.panel.watchedFolder
            onClicked: root.panel.selectFolder()
            onClearClicked: root.panel.clearWatchedFolder()
        }

        Heading {
            text: "Add photos"
        }

        AppButton {
            objectName: "onboarding.chooseFiles"
            width: parent.width
            variant: AppButton.Outlined
            text: "Choose files"
            onClicked: root.panel.pickFiles()
        }

        AppButton {
            id: startButton

            objectName: "onboarding.startUpload"
            width: parent.width
            text: root.panel.isWatching ? "Stop upload" : "Start upload"
            enabled: root.panel.canStartOrStop
            onClicked: root.panel.startOrStop()

            background: Rectangle {
                objectName: "startButtonBackground"
                implicitHeight: AppTheme.light.buttonHeight
                radius: AppTheme.light.buttonRadius
                color: {
                    if (!startButton.enabled)
                        return AppTheme.light.disabledContainer;
                    return root.panel.isWatching ? "#DC362E" : AppTheme.light.primary;
                }
            }

            HoverHandler {
                cursorShape: startButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }
}
