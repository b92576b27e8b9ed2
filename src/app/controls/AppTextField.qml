import QtQuick
import QtQuick.Controls.Basic

// The theme's text field: filled with #F7F7F7, padded 16 px across and 8 px down, with a label
// in 12 px secondary text above the input and an underline: 1 px in the fill colour at rest,
// 2 px near-black when focused, red (1 px, 2 px when focused) while `errorText` is set; the
// error's text then shows on one line under the underline, within the field's height. A
// `helperText` (even a single space) keeps that line's room when there is no error, so that a
// validation message appearing later does not push the content below it down.
TextField {
    id: control

    property string label
    property string errorText
    property string helperText

    readonly property bool _hasError: errorText.length > 0
    readonly property real _errorArea: _hasError || helperText.length > 0 ? Math.ceil(errorMetrics.height) + 4 : 0

    implicitWidth: 280
    leftPadding: AppTheme.light.fieldHorizontalPadding
    rightPadding: AppTheme.light.fieldHorizontalPadding
    topPadding: AppTheme.light.fieldVerticalPadding + (label.length > 0 ? Math.ceil(labelMetrics.height) + 2 : 0)
    bottomPadding: AppTheme.light.fieldVerticalPadding + _errorArea
    font: AppTheme.light.bodyMedium
    color: enabled ? AppTheme.light.text : AppTheme.light.disabledContent
    placeholderTextColor: AppTheme.light.secondaryText
    selectionColor: AppTheme.light.primary
    selectedTextColor: AppTheme.light.primaryForeground
    hoverEnabled: false

    background: Item {
        implicitHeight: 48

        Rectangle {
            objectName: "fieldFill"
            width: parent.width
            height: control.height - control._errorArea
            color: AppTheme.light.fieldFill
        }

        Text {
            objectName: "fieldLabel"
            x: control.leftPadding
            y: AppTheme.light.fieldVerticalPadding
            visible: control.label.length > 0
            text: control.label
            font: AppTheme.light.fieldLabel
            color: control._hasError ? AppTheme.light.error : AppTheme.light.fieldLabelColor
        }

        Rectangle {
            objectName: "fieldUnderline"
            y: control.height - control._errorArea - height
            width: parent.width
            height: control.activeFocus ? AppTheme.light.fieldFocusedUnderlineWidth : AppTheme.light.fieldUnderlineWidth
            color: {
                if (control._hasError)
                    return AppTheme.light.fieldErrorUnderline;
                return control.activeFocus ? AppTheme.light.fieldFocusedUnderline : AppTheme.light.fieldUnderline;
            }
        }

        Text {
            objectName: "fieldError"
            x: AppTheme.light.fieldHorizontalPadding
            y: control.height - control._errorArea + 4
            width: parent.width - 2 * AppTheme.light.fieldHorizontalPadding
            visible: control._errorArea > 0
            text: control._hasError ? control.errorText : control.helperText
            textFormat: Text.PlainText
            font: AppTheme.light.bodySmall
            color: control._hasError ? AppTheme.light.error : AppTheme.light.bodySmallColor
            elide: Text.ElideRight
        }
    }

    FontMetrics {
        id: labelMetrics

        font: AppTheme.light.fieldLabel
    }

    FontMetrics {
        id: errorMetrics

        font: AppTheme.light.bodySmall
    }
}
