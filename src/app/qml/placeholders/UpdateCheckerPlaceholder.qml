import QtQuick

// Stands where the update checker goes until it exists: it wraps the dashboard and, later, runs
// the release check each time it appears.
Item {
    default property alias content: contentArea.data

    objectName: "updateChecker"

    Item {
        id: contentArea

        anchors.fill: parent
    }
}
