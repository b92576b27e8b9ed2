import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zorvek

// The modal create-album dialog, 456 x 264, a quarter of the free height from the top: the
// album's name, an optional date picked on a month calendar that opens below the date field,
// and "Cancel" / "Save". While the album is created and looked for both buttons wait; a click
// outside the dialog closes it without a result.
Popup {
    id: dialog

    required property CreateAlbumViewModel viewModel

    objectName: "createAlbumDialog"
    parent: T.Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 4)
    width: 456
    height: 264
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

    Text {
        id: heading

        objectName: "createAlbumHeading"
        text: "Create album"
        font: AppTheme.light.headlineSmall
        color: AppTheme.light.text
    }

    AppTextField {
        id: nameField

        objectName: "albumNameField"
        anchors.top: heading.bottom
        anchors.topMargin: 12
        width: parent.width
        label: "Album name"
        placeholderText: "Type here"
        focus: true
        onTextChanged: dialog.viewModel.name = text
    }

    Rectangle {
        id: dateField

        objectName: "albumDateField"
        anchors.top: nameField.bottom
        anchors.topMargin: 8
        width: parent.width
        height: 48
        color: AppTheme.light.fieldFill

        Text {
            x: AppTheme.light.fieldHorizontalPadding
            y: 4
            text: "Event date (optional)"
            font: AppTheme.light.fieldLabel
            color: AppTheme.light.fieldLabelColor
        }

        Text {
            objectName: "albumDateText"
            x: AppTheme.light.fieldHorizontalPadding
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: dialog.viewModel.dateText
            font: AppTheme.light.bodyMedium
            color: dialog.viewModel.hasDate ? AppTheme.light.text : AppTheme.light.secondaryText
        }

        AppIcon {
            objectName: "albumDateIcon"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: dialog.viewModel.calendarOpen ? "arrow-up" : "calendar"
            size: 20
            color: AppTheme.light.secondaryText
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: dialog.viewModel.toggleCalendar()
        }

        AlbumDateCalendar {
            viewModel: dialog.viewModel
            // Hangs below the field and follows it when the window changes size.
            y: dateField.height
            width: dateField.width
        }
    }

    AlbumDialogActions {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        objectPrefix: "createAlbum"
        cancelEnabled: !dialog.viewModel.submitting
        saveEnabled: dialog.viewModel.canSave
        onCancelClicked: dialog.viewModel.cancel()
        onSaveClicked: dialog.viewModel.save()
    }
}
