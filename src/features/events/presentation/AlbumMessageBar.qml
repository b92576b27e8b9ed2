import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Zorvek

// A transient message at the bottom of the window, above any dialog, gone after four seconds.
Popup {
    id: bar

    property string message

    function show(text) {
        bar.message = text;
        bar.open();
        hideTimer.restart();
    }

    objectName: "albumMessageBar"
    parent: T.Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: parent.height - height - 24
    z: 1000
    width: Math.min(560, parent.width - 48)
    padding: 14
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 4
        color: AppTheme.light.snackBarBackground
    }

    contentItem: Text {
        objectName: "albumMessageText"
        font: AppTheme.light.bodyMedium
        text: bar.message
        color: AppTheme.light.snackBarText
        wrapMode: Text.Wrap
    }

    Timer {
        id: hideTimer

        interval: 4000
        onTriggered: bar.close()
    }
}
