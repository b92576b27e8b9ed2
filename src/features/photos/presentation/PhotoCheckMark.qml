import QtQuick

// A photo's own check mark; a tap always toggles the photo.
AppIcon {
    id: mark

    property bool selected: false

    signal toggled(bool selected)

    objectName: "checkMark"
    name: mark.selected ? "radio-check" : "radio-uncheck"
    size: 24

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: mark.toggled(!mark.selected)
    }
}
