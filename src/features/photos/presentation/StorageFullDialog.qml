import QtQuick
import Zorvek

// Shown when a tab's uploads stop because the account's storage allowance is used up.
// "Upgrade plan" opens the web dashboard's change-plan page; both buttons close the dialog.
AppSimpleDialog {
    id: dialog

    required property PhotoSectionViewModel section

    objectName: "storageFullDialog"
    title: "Your storage is full"
    text: "To continue uploading photos, upgrade your plan for more storage."
    cancelText: "Cancel"
    confirmText: "Upgrade plan"
    confirmColor: "#D32F2F"

    onCancelled: dialog.close()
    onConfirmed: {
        dialog.section.openChangePlanPage();
        dialog.close();
    }
}
