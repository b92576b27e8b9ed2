import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// One tab of the strip: the status dot, the label on one line (the full label as a tooltip on
// hover) and the close mark. Tapping the tab selects it; tapping the close mark closes it
// without selecting it. While the dot is uploading it blinks, 800 ms each way; in every other
// state it is fully opaque.
Rectangle {
    id: tab

    // The tab's place in the strip (the delegate's index).
    required property int index
    required property string label
    required property string tabId
    required property bool active
    required property int dot
    // The blink's phase, 1.0 (opaque) at rest.
    property real blink: 1.0
    readonly property bool blinking: blinkAnimation.running

    signal tapped
    signal closeRequested

    // Starts the blink only when it is not running already, so a new upload on a blinking tab
    // does not restart it; any other dot stops it and leaves the dot opaque.
    function syncBlink() {
        if (tab.dot === TabListModel.Uploading) {
            if (!blinkAnimation.running)
                blinkAnimation.start();
        } else {
            blinkAnimation.stop();
            tab.blink = 1.0;
        }
    }

    objectName: "eventTab"
    width: 200
    height: 44
    color: active ? "#F4F7F9" : AppTheme.light.background

    onDotChanged: syncBlink()
    Component.onCompleted: syncBlink()

    SequentialAnimation {
        id: blinkAnimation

        loops: Animation.Infinite

        NumberAnimation {
            target: tab
            property: "blink"
            to: 0.0
            duration: 800
        }

        NumberAnimation {
            target: tab
            property: "blink"
            to: 1.0
            duration: 800
        }
    }

    MouseArea {
        objectName: "eventTabArea"
        anchors.fill: parent
        onClicked: tab.tapped()
    }

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered
    ToolTip.text: tab.label
    ToolTip.delay: 500

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: closeMark.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Rectangle {
            id: dotMark

            objectName: "tabDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            visible: tab.dot !== TabListModel.None
            color: {
                switch (tab.dot) {
                case TabListModel.Error:
                    return "#DC362E";
                case TabListModel.Uploading:
                    return "#FF9800";
                default:
                    return "#62C554";
                }
            }
            opacity: tab.dot === TabListModel.Uploading ? 0.25 + 0.75 * tab.blink : 1.0
        }

        Text {
            objectName: "tabLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (dotMark.visible ? dotMark.width + parent.spacing : 0)
            text: tab.label
            textFormat: Text.PlainText
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    AppIconButton {
        id: closeMark

        objectName: "tabCloseButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        iconName: "close"
        iconSize: 16
        iconColor: AppTheme.light.secondaryText
        focusPolicy: Qt.NoFocus
        onClicked: tab.closeRequested()
    }
}
