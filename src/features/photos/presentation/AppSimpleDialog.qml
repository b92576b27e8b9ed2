import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The program's two-button dialog: a title, a paragraph (`text`) or any content placed inside it,
// and at the bottom right the cancel and the confirm button. The buttons only emit cancelled()
// and confirmed(); closing is up to whoever answers them. A button whose `...Enabled` is false is
// disabled. Clicking outside or pressing Escape closes the dialog without either signal.
Popup {
    id: dialog

    property string title
    property string text
    property string cancelText: "Cancel"
    property string confirmText: "OK"
    // The confirm label's colour; the theme's button colour by default.
    property color confirmColor: AppTheme.light.primary
    property bool cancelEnabled: true
    property bool confirmEnabled: true
    default property alias content: extraContent.data

    signal cancelled
    signal confirmed

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 458
    modal: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: AppTheme.light.background
        radius: 16
    }

    // The only child, so the popup takes its size from it.
    Column {
        width: parent.width
        spacing: 16

        Text {
            objectName: "dialogTitle"
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            font: AppTheme.light.headlineSmall
            color: AppTheme.light.text
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "dialogText"
            width: parent.width
            visible: dialog.text.length > 0
            text: dialog.text
            textFormat: Text.PlainText
            font: AppTheme.light.bodyMedium
            color: AppTheme.light.secondaryText
            wrapMode: Text.Wrap
        }

        Column {
            id: extraContent
            width: parent.width
            spacing: 8
        }

        Item {
            width: parent.width
            height: buttons.height

            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 8

                AppButton {
                    objectName: "dialogCancelButton"
                    variant: AppButton.Text
                    width: Math.max(75, implicitWidth)
                    height: 40
                    enabled: dialog.cancelEnabled
                    text: dialog.cancelText
                    onClicked: dialog.cancelled()
                }

                AppButton {
                    id: confirmButton
                    objectName: "dialogConfirmButton"
                    variant: AppButton.Text
                    width: Math.max(95, implicitWidth)
                    height: 40
                    enabled: dialog.confirmEnabled
                    text: dialog.confirmText
                    contentItem: Text {
                        objectName: "dialogConfirmLabel"
                        text: confirmButton.text
                        font: confirmButton.font
                        color: confirmButton.enabled ? dialog.confirmColor : AppTheme.light.disabledContent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: dialog.confirmed()
                }
            }
        }
    }
}
