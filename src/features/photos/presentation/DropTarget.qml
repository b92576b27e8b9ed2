import QtQuick
import Zorvek

// Wraps the dashboard: files and folders dragged from the system onto any part of the window
// join the tab on show. Without an open tab a drag is refused and no veil appears.
Item {
    id: root

    required property DropTargetViewModel viewModel
    default property alias content: contentHolder.data

    objectName: "dropTarget"

    // Copy when the source offers it, else move, else refuse; always refuse without a tab.
    function _answer(drag) {
        const action = root.viewModel.dragMoved((drag.supportedActions & Qt.CopyAction) !== 0, (drag.supportedActions & Qt.MoveAction) !== 0);
        if (action === DropTargetViewModel.Copy)
            drag.accept(Qt.CopyAction);
        else if (action === DropTargetViewModel.Move)
            drag.accept(Qt.MoveAction);
        else
            drag.accepted = false;
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]

        onEntered: drag => {
            root.viewModel.dragEntered();
            root._answer(drag);
        }
        onPositionChanged: drag => root._answer(drag)
        onExited: root.viewModel.dragLeft()
        onDropped: drop => {
            if (root.viewModel.dropped(drop.urls))
                drop.accept(drop.proposedAction);
            else
                drop.accepted = false;
        }
    }

    DropOverlayContent {
        anchors.fill: parent
        visible: root.viewModel.dragging
    }
}
