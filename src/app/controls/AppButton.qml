import QtQuick
import QtQuick.Controls.Basic

// The theme's button: filled (near-black, white label), outlined (1 px near-black border) or text
// only; 40 px high, pill-shaped, label 14 px medium. Hovering, focusing or pressing changes
// nothing on screen.
Button {
    id: control

    enum Variant {
        Filled,
        Outlined,
        Text
    }

    property int variant: AppButton.Filled

    readonly property color _contentColor: {
        if (!control.enabled)
            return AppTheme.light.disabledContent;
        return control.variant === AppButton.Filled ? AppTheme.light.primaryForeground : AppTheme.light.primary;
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: AppTheme.light.buttonHeight
    leftPadding: control.variant === AppButton.Text ? 12 : AppTheme.light.buttonHorizontalPadding
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    font: AppTheme.light.buttonLabel
    hoverEnabled: false
    flat: control.variant !== AppButton.Filled

    contentItem: Text {
        objectName: "buttonLabel"
        text: control.text
        font: control.font
        color: control._contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "buttonBackground"
        implicitHeight: AppTheme.light.buttonHeight
        radius: AppTheme.light.buttonRadius
        color: {
            if (control.variant !== AppButton.Filled)
                return "transparent";
            return control.enabled ? AppTheme.light.primary : AppTheme.light.disabledContainer;
        }
        border.width: control.variant === AppButton.Outlined ? AppTheme.light.outlinedButtonBorderWidth : 0
        border.color: control.enabled ? AppTheme.light.outlinedButtonBorder : AppTheme.light.disabledContainer
    }
}
