import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The program's window. Everything in it is the ZorvekApp root; the window only hosts it.
ApplicationWindow {
    id: window

    required property AppContainer container

    objectName: "mainWindow"
    title: "Zorvek Uploader"
    width: 1280
    height: 800
    visible: true
    color: AppTheme.light.background
    font: AppTheme.light.bodyMedium

    ZorvekApp {
        anchors.fill: parent
        // The container's type lives in the core library, which the module's type description
        // does not cover; QML itself knows it (registered from the UI side).
        // qmllint disable type
        container: window.container
        // qmllint enable type
    }
}
