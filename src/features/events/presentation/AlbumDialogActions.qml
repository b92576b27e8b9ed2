import QtQuick
import Zorvek

// The "Cancel" and "Save" pair at the bottom right of the album dialogs; labels grey while a
// button is disabled, dark while enabled.
Row {
    id: actions

    property alias cancelEnabled: cancelButton.enabled
    property alias saveEnabled: saveButton.enabled
    property string objectPrefix

    signal cancelClicked
    signal saveClicked

    spacing: 8
    layoutDirection: Qt.LeftToRight

    AppButton {
        id: cancelButton

        objectName: actions.objectPrefix + "Cancel"
        variant: AppButton.Text
        text: "Cancel"
        onClicked: actions.cancelClicked()
    }

    AppButton {
        id: saveButton

        objectName: actions.objectPrefix + "Save"
        variant: AppButton.Text
        text: "Save"
        onClicked: actions.saveClicked()
    }
}
