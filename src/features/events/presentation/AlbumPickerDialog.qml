pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zorvek

// The modal album picker, 456 x 568: heading, search bar, the albums (a spinner, an error, or
// "Create album" above the list) and "Cancel" / "Save". The add-section page (456 x 344) takes
// its place while the view model is adding a section. Closing it any other way than "Save" or
// "Create album" ends the picker without a choice.
Popup {
    id: dialog

    required property AlbumPickerViewModel viewModel

    objectName: "albumPickerDialog"
    parent: T.Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: 456
    height: dialog.viewModel.addingSection ? 344 : 568
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: dialog.viewModel.cancel()
    Component.onCompleted: dialog.open()

    background: Rectangle {
        radius: 16
        color: AppTheme.light.background
    }

    Connections {
        function onMessageRaised(text) {
            messageBar.show(text);
        }

        target: dialog.viewModel
    }

    AlbumMessageBar {
        id: messageBar
    }

    Item {
        id: albumPage

        objectName: "albumPage"
        anchors.fill: parent
        visible: !dialog.viewModel.addingSection

        Text {
            id: heading

            objectName: "albumPickerHeading"
            text: "Select album"
            font: AppTheme.light.headlineSmall
            color: AppTheme.light.text
        }

        Rectangle {
            id: searchBar

            anchors.top: heading.bottom
            anchors.topMargin: 16
            width: parent.width
            height: 44
            radius: 8
            border.width: 1
            border.color: "#D0D0D0"

            AppIcon {
                id: searchIcon

                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: AppTheme.light.secondaryText
            }

            TextField {
                id: searchField

                objectName: "albumSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 4
                anchors.right: searchCancel.visible ? searchCancel.left : parent.right
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Search"
                placeholderTextColor: AppTheme.light.secondaryText
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.text
                background: null
                onTextChanged: dialog.viewModel.setSearchText(text)
            }

            AppButton {
                id: searchCancel

                objectName: "albumSearchCancel"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 36
                variant: AppButton.Text
                text: "Cancel"
                // Any text shows it, spaces included.
                visible: searchField.text.length > 0
                onClicked: {
                    searchField.text = "";
                    searchField.focus = false;
                }
            }
        }

        Item {
            id: body

            anchors.top: searchBar.bottom
            anchors.topMargin: 16
            anchors.bottom: actions.top
            anchors.bottomMargin: 16
            width: parent.width

            BusyIndicator {
                objectName: "albumPickerSpinner"
                anchors.centerIn: parent
                visible: dialog.viewModel.busy
                running: visible
            }

            Text {
                objectName: "albumPickerError"
                anchors.centerIn: parent
                width: parent.width
                visible: !dialog.viewModel.busy && dialog.viewModel.errorText.length > 0
                text: dialog.viewModel.errorText
                textFormat: Text.PlainText
                font: AppTheme.light.bodySmall
                color: "#D32F2F"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Item {
                anchors.fill: parent
                visible: !dialog.viewModel.busy && dialog.viewModel.errorText.length === 0

                AppButton {
                    id: createAlbumButton

                    objectName: "createAlbumButton"
                    variant: AppButton.Outlined
                    text: "Create album"
                    leftPadding: 16
                    onClicked: dialog.viewModel.requestCreateAlbum()

                    contentItem: Row {
                        spacing: 8

                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "add"
                            size: 20
                            color: AppTheme.light.primary
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: createAlbumButton.text
                            font: createAlbumButton.font
                            color: AppTheme.light.primary
                        }
                    }
                }

                Text {
                    objectName: "noAlbumsText"
                    anchors.centerIn: albumList
                    visible: albumList.count === 0
                    text: "No albums found."
                    font: AppTheme.light.bodyMedium
                    color: AppTheme.light.secondaryText
                }

                ListView {
                    id: albumList

                    objectName: "albumList"
                    anchors.top: createAlbumButton.bottom
                    anchors.topMargin: 8
                    anchors.bottom: parent.bottom
                    width: parent.width
                    clip: true
                    visible: count > 0
                    boundsBehavior: Flickable.StopAtBounds
                    model: dialog.viewModel.albums
                    onContentYChanged: dialog.viewModel.scrolled(contentY - originY, contentHeight - height)

                    delegate: AlbumAccordion {
                        viewModel: dialog.viewModel
                        width: ListView.view.width
                    }
                }

                // Laid over the list's foot while the following page loads; it changes nothing
                // of the list's geometry, so showing it is never a scroll change of its own.
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 48
                    visible: dialog.viewModel.loadingMore
                    color: AppTheme.light.background

                    BusyIndicator {
                        objectName: "albumLoadingMore"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        running: parent.visible
                    }
                }
            }
        }

        AlbumDialogActions {
            id: actions

            anchors.right: parent.right
            anchors.bottom: parent.bottom
            objectPrefix: "picker"
            saveEnabled: dialog.viewModel.canSave
            onCancelClicked: dialog.close()
            onSaveClicked: dialog.viewModel.save()
        }
    }

    AlbumAddSectionPage {
        anchors.fill: parent
        visible: dialog.viewModel.addingSection
        viewModel: dialog.viewModel
    }
}
