import QtQuick

// One tile of the photo grid: the picture with the check mark (shown while hovered or selected,
// fading over 150 ms) and the status badge (while the tab is started, selection or not), and
// below it the name and the size in a 40-pixel area.
Item {
    id: tile

    required property string path
    required property string fileName
    required property string sizeText
    required property url thumbnailUrl
    required property string status
    required property bool selected
    property bool selectionMode: false
    property bool showStatus: false
    readonly property bool hovered: hover.containsMouse

    signal selectionToggled(string path, bool selected)
    signal retryRequested(string path)

    objectName: "gridItem:" + tile.fileName

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: tile.selectionMode ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (tile.selectionMode)
                tile.selectionToggled(tile.path, !tile.selected);
        }
    }

    PhotoThumbnail {
        id: picture
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: caption.top
        source: tile.thumbnailUrl
        decodeWidth: 300
        iconSize: 40
    }

    PhotoCheckMark {
        anchors.left: picture.left
        anchors.top: picture.top
        anchors.margins: 8
        selected: tile.selected
        opacity: tile.hovered || tile.selected ? 1 : 0
        visible: opacity > 0
        onToggled: selected => tile.selectionToggled(tile.path, selected)

        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }
    }

    PhotoStatusActions {
        objectName: "statusBadge"
        anchors.right: picture.right
        anchors.top: picture.top
        anchors.margins: 8
        visible: tile.showStatus
        status: tile.status
        onRetryRequested: tile.retryRequested(tile.path)
    }

    Column {
        id: caption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        topPadding: 3

        Text {
            objectName: "fileName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.fileName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.text
        }

        Text {
            objectName: "sizeText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.sizeText
            font: AppTheme.light.bodySmall
            color: AppTheme.light.secondaryText
        }
    }
}
