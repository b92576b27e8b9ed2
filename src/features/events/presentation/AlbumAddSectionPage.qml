import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The picker's second page: a section name and an optional description for a new section of
// the album the page was opened for. "Save" waits for a name (surrounding spaces do not count)
// and for no request to be running; "Cancel" returns to the album list as it was.
Item {
    id: page

    required property AlbumPickerViewModel viewModel

    objectName: "addSectionPage"
    // Every opening starts with empty fields; a failed save keeps what was typed.
    onVisibleChanged: {
        if (!page.visible)
            return;
        nameField.text = "";
        descriptionField.text = "";
        nameField.forceActiveFocus();
    }

    Text {
        id: heading

        objectName: "addSectionHeading"
        text: "Add section"
        font: AppTheme.light.headlineSmall
        color: AppTheme.light.text
    }

    Text {
        id: nameLabel

        anchors.top: heading.bottom
        anchors.topMargin: 20
        text: "Section name"
        font: AppTheme.light.fieldLabel
        color: AppTheme.light.fieldLabelColor
    }

    TextField {
        id: nameField

        objectName: "sectionNameField"
        anchors.top: nameLabel.bottom
        anchors.topMargin: 4
        width: page.width
        placeholderText: "Type here"
        placeholderTextColor: AppTheme.light.secondaryText
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.text

        background: Rectangle {
            implicitHeight: 44
            radius: 8
            border.width: 1
            border.color: nameField.activeFocus ? AppTheme.light.primary : "#D0D0D0"
        }
    }

    Text {
        id: descriptionLabel

        anchors.top: nameField.bottom
        anchors.topMargin: 16
        text: "Description (optional)"
        font: AppTheme.light.fieldLabel
        color: AppTheme.light.fieldLabelColor
    }

    Rectangle {
        id: descriptionBox

        anchors.top: descriptionLabel.bottom
        anchors.topMargin: 4
        anchors.bottom: actions.top
        anchors.bottomMargin: 16
        width: page.width
        radius: 8
        border.width: 1
        border.color: descriptionField.activeFocus ? AppTheme.light.primary : "#D0D0D0"

        TextArea {
            id: descriptionField

            objectName: "sectionDescriptionField"
            anchors.fill: parent
            placeholderText: "Type here"
            placeholderTextColor: AppTheme.light.secondaryText
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.text
            wrapMode: TextEdit.Wrap
            background: null
        }
    }

    AlbumDialogActions {
        id: actions

        anchors.right: parent.right
        anchors.bottom: parent.bottom
        objectPrefix: "addSection"
        cancelEnabled: !page.viewModel.submitting
        saveEnabled: nameField.text.trim().length > 0 && !page.viewModel.submitting
        onCancelClicked: page.viewModel.cancelAddSection()
        onSaveClicked: page.viewModel.submitSection(nameField.text, descriptionField.text)
    }
}
