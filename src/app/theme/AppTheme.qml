pragma Singleton

import QtQuick

// The program's one theme: light, on white. Views read colours, text styles and the rules of
// buttons, fields and snack bars from AppTheme.light; no control shows a hover, focus or press
// highlight (overlay is transparent everywhere).
QtObject {
    readonly property Theme light: Theme {}

    component Theme: QtObject {
        readonly property color primary: "#1C1B1F"
        readonly property color primaryForeground: "#FFFFFF"
        readonly property color background: "#FFFFFF"
        readonly property color text: "#1C1B1F"
        readonly property color secondaryText: "#656369"
        readonly property color error: "#D32F2F"
        readonly property color errorBackground: "#FFEBEE"
        readonly property color overlay: "transparent"
        // Disabled controls: the text colour at 12 % for containers and 38 % for content.
        readonly property color disabledContainer: Qt.rgba(0.110, 0.106, 0.122, 0.12)
        readonly property color disabledContent: Qt.rgba(0.110, 0.106, 0.122, 0.38)

        readonly property string fontFamily: "Roboto"
        readonly property font headlineSmall: Qt.font({ family: fontFamily, pixelSize: 24, weight: Font.Medium })
        readonly property font titleMedium: Qt.font({ family: fontFamily, pixelSize: 16, weight: Font.Medium })
        readonly property font bodyMedium: Qt.font({ family: fontFamily, pixelSize: 14, weight: Font.Normal })
        readonly property font bodySmall: Qt.font({ family: fontFamily, pixelSize: 12, weight: Font.Normal })
        readonly property color bodySmallColor: secondaryText
        readonly property font labelLarge: Qt.font({ family: fontFamily, pixelSize: 16, weight: Font.Medium })

        // Filled, outlined and text buttons: 40 px high, pill-shaped.
        readonly property int buttonHeight: 40
        readonly property real buttonRadius: buttonHeight / 2
        readonly property int buttonHorizontalPadding: 24
        readonly property font buttonLabel: Qt.font({ family: fontFamily, pixelSize: 14, weight: Font.Medium })
        readonly property int outlinedButtonBorderWidth: 1
        readonly property color outlinedButtonBorder: primary

        // Text fields: filled, with an underline that thickens on focus and turns red on error.
        readonly property color fieldFill: "#F7F7F7"
        readonly property int fieldHorizontalPadding: 16
        readonly property int fieldVerticalPadding: 8
        readonly property int fieldUnderlineWidth: 1
        readonly property int fieldFocusedUnderlineWidth: 2
        readonly property color fieldUnderline: fieldFill
        readonly property color fieldFocusedUnderline: primary
        readonly property color fieldErrorUnderline: error
        readonly property font fieldLabel: Qt.font({ family: fontFamily, pixelSize: 12, weight: Font.Normal })
        readonly property color fieldLabelColor: secondaryText

        // Snack bars float above the content, black with white text.
        readonly property color snackBarBackground: "#000000"
        readonly property color snackBarText: "#FFFFFF"
        readonly property bool snackBarFloating: true
    }
}
