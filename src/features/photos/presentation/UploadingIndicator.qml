import QtQuick
import QtQuick.Controls.Basic

// The 20-pixel spinner of a photo that waits for or is in its upload.
BusyIndicator {
    objectName: "uploadingIndicator"
    implicitWidth: 20
    implicitHeight: 20
    padding: 0
    running: visible
}
