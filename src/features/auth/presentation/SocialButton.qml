import QtQuick
import QtQuick.Controls.Basic

// An outlined pill with a provider's mark and a label, centred. It runs `handler` (its action;
// Button's own `action` is taken) when clicked; without one it is disabled, and `locked`
// disables it while another sign-in runs. While `busy` (its sign-in waits for the browser) a
// small progress ring takes the mark's place; the button stays usable, so that a second click
// starts the sign-in anew. The pointer turns into a hand only while it can be clicked.
Button {
    id: control

    // A function taking no arguments, or null.
    property var handler: null
    // The mark before the label (GoogleIcon, AppleIcon).
    property Component mark: null
    property bool locked: false
    property bool busy: false

    readonly property bool hasAction: typeof control.handler === "function"

    enabled: control.hasAction && !control.locked
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: AppTheme.light.buttonHeight
    leftPadding: AppTheme.light.buttonHorizontalPadding
    rightPadding: AppTheme.light.buttonHorizontalPadding
    topPadding: 0
    bottomPadding: 0
    font: AppTheme.light.buttonLabel
    hoverEnabled: false
    flat: true

    onClicked: {
        const run = control.handler;
        if (typeof run === "function")
            run();
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    // The row is centred by hand: anchoring it would tie the item's implicit size to its own.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            x: Math.round((parent.width - width) / 2)
            y: Math.round((parent.height - height) / 2)
            spacing: 12

            Item {
                anchors.verticalCenter: parent.verticalCenter
                // children[0] is the mark's loader (no id: the content item is deferred).
                implicitWidth: Math.max(children[0].implicitWidth, 20)
                implicitHeight: Math.max(children[0].implicitHeight, 20)

                Loader {
                    anchors.centerIn: parent
                    sourceComponent: control.mark
                    active: control.mark !== null
                    visible: !control.busy
                    opacity: control.enabled ? 1 : 0.38
                }

                BusyIndicator {
                    objectName: "socialButtonProgress"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    padding: 0
                    visible: control.busy
                    running: control.busy
                    palette.dark: AppTheme.light.primary
                }
            }

            Text {
                objectName: "socialButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.enabled ? AppTheme.light.primary : AppTheme.light.disabledContent
            }
        }
    }

    background: Rectangle {
        implicitHeight: AppTheme.light.buttonHeight
        radius: AppTheme.light.buttonRadius
        color: "transparent"
        border.width: AppTheme.light.outlinedButtonBorderWidth
        border.color: control.enabled ? AppTheme.light.outlinedButtonBorder : AppTheme.light.disabledContainer
    }
}
