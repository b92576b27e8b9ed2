import QtQuick

// One row of the photo list, 76 pixels high: check mark, thumbnail, name, size and the status
// area. The status area shows only while the tab is started and no photo is selected.
Item {
    id: row

    required property string path
    required property string fileName
    required property string sizeText
    required property url thumbnailUrl
    required property string status
    required property bool selected
    property bool selectionMode: false
    property bool showStatus: false

    signal selectionToggled(string path, bool selected)
    signal retryRequested(string path)

    readonly property int _fixedWidth: 16 + 24 + 16 + 60 + 16 + sizeLabel.width + 48 + 16
    readonly property real _freeWidth: Math.max(0, row.width - row._fixedWidth)

    objectName: "listItem:" + row.fileName
    height: 76

    MouseArea {
        anchors.fill: parent
        cursorShape: row.selectionMode ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (row.selectionMode)
                row.selectionToggled(row.path, !row.selected);
        }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        PhotoCheckMark {
            anchors.verticalCenter: parent.verticalCenter
            selected: row.selected
            onToggled: selected => row.selectionToggled(row.path, selected)
        }

        PhotoThumbnail {
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 60
            radius: 4
            source: row.thumbnailUrl
            decodeWidth: 120
            iconSize: 24
        }

        Text {
            objectName: "fileName"
            anchors.verticalCenter: parent.verticalCenter
            width: row._freeWidth * 20 / 28
            text: row.fileName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.text
        }

        Text {
            id: sizeLabel
            objectName: "sizeText"
            anchors.verticalCenter: parent.verticalCenter
            width: 80
            text: row.sizeText
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.secondaryText
        }
    }

    Item {
        objectName: "statusArea"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 24
        visible: row.showStatus && !row.selectionMode

        PhotoStatusActions {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            status: row.status
            onRetryRequested: row.retryRequested(row.path)
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#EEEEEE"
    }
}
