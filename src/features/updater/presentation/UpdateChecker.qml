import QtQuick
import Zorvek

// Wraps the signed-in dashboard. Once the first frame with it has been drawn, it asks once
// whether a newer build exists; whenever the answer turns to "available" it opens the update
// dialog. The session gate makes a new checker each time it shows the dashboard, so the check
// runs again after every sign-in and every start with a stored session.
Item {
    id: checker

    required property UpdateViewModel viewModel
    default property alias content: contentArea.data
    property bool checked: false

    objectName: "updateChecker"

    Item {
        id: contentArea

        anchors.fill: parent
    }

    Connections {
        target: checker.Window.window
        enabled: !checker.checked && checker.visible

        function onFrameSwapped() {
            checker.checked = true;
            checker.viewModel.checkForUpdate();
        }
    }

    Connections {
        target: checker.viewModel

        function onOffered() {
            dialog.open();
        }
    }

    UpdateDialog {
        id: dialog

        viewModel: checker.viewModel
    }
}
