import QtQuick
import QtQuick.Controls.Basic

// The theme's filled button for a form's submit; while `busy` it is disabled and shows a small
// white progress ring in place of its label (the label keeps its room, so the button keeps its
// size).
AppButton {
    id: control

    property bool busy: false

    variant: AppButton.Filled
    enabled: !control.busy

    contentItem: Text {
        objectName: "buttonLabel"
        text: control.text
        font: control.font
        color: control.busy ? "transparent" : control._contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        BusyIndicator {
            objectName: "buttonProgress"
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            visible: control.busy
            running: control.busy
            palette.dark: AppTheme.light.primaryForeground
        }
    }
}
