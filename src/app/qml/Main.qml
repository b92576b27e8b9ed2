import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The program's window. Everything in it is the ZorvekApp root; the window only hosts it.
ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: "Zorvek Uploader"
    width: 1280
    height: 800
    visible: true
    color: AppTheme.light.background
    font: AppTheme.light.bodyMedium

    // The program's entry hands the container to the root (loadMainWindow).
    ZorvekApp {
        anchors.fill: parent
    }
}
