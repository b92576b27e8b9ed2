import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: "Zorvek Uploader"
    width: 1280
    height: 800
    visible: true
    color: "#FFFFFFFF"
}
