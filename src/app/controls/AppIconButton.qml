import QtQuick
import QtQuick.Controls.Basic

// A button that is only an icon (AppIcon), on a transparent square; no hover, focus or press
// highlight.
Button {
    id: control

    required property string iconName
    property int iconSize: 20
    property color iconColor: AppTheme.light.primary

    implicitWidth: AppTheme.light.buttonHeight
    implicitHeight: AppTheme.light.buttonHeight
    padding: 0
    hoverEnabled: false
    flat: true

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.enabled ? control.iconColor : AppTheme.light.disabledContent
        }
    }

    background: Item {}
}
