import QtQuick

// Stands where the login screen goes until it exists: the brand mark, and the message of a failed
// sign-in or session restore so that it is not lost.
Rectangle {
    id: root

    property string errorMessage

    objectName: "loginScreen"
    color: AppTheme.light.background

    BrandingColumn {
        x: 20
        y: 20
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(400, root.width - 40)
        spacing: 16

        Text {
            text: "Sign in"
            font: AppTheme.light.headlineSmall
            color: AppTheme.light.text
        }

        Rectangle {
            objectName: "loginError"
            visible: root.errorMessage.length > 0
            width: parent.width
            height: errorText.implicitHeight + 24
            radius: 8
            color: AppTheme.light.errorBackground

            Text {
                id: errorText

                anchors.fill: parent
                anchors.margins: 12
                text: root.errorMessage
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.error
                wrapMode: Text.Wrap
            }
        }
    }
}
