import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// One field of the album panel: a 215 x 56 white box with a dark border and rounded corners, one
// line of grey text cut with an ellipsis and a 20 px icon at its right end. With `clearable` the
// icon is a close mark that answers on its own (clearClicked); the rest of the box answers with
// clicked while `bodyEnabled`. Without `clearable` the whole box, icon included, is the body.
// `tooltip`, when set, shows after 400 ms of hovering. `elide` says which end of a long text is
// cut; a folder keeps its own name with Text.ElideLeft.
Rectangle {
    id: root

    property string text
    property bool clearable: false
    property bool bodyEnabled: true
    property string tooltip
    property int elide: Text.ElideRight

    signal clicked
    signal clearClicked

    implicitWidth: 215
    implicitHeight: 56
    radius: 8
    color: AppTheme.light.background
    border.width: 1
    border.color: AppTheme.light.primary

    Text {
        objectName: "fieldText"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: icon.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.secondaryText
        elide: root.elide
        maximumLineCount: 1
    }

    MouseArea {
        objectName: "fieldBody"
        anchors.fill: parent
        enabled: root.bodyEnabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    AppIcon {
        id: icon

        objectName: "fieldIcon"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: root.clearable ? "close" : "arrow-down"
        size: 20
        color: AppTheme.light.secondaryText

        MouseArea {
            objectName: "fieldClear"
            // A little larger than the icon, so that the mark is easy to hit.
            anchors.fill: parent
            anchors.margins: -6
            enabled: root.clearable
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clearClicked()
        }
    }

    HoverHandler {
        id: hover
    }

    ToolTip.visible: root.tooltip.length > 0 && hover.hovered
    ToolTip.delay: 400
    ToolTip.text: root.tooltip
}
