import QtQuick

// The word "or" between the browser sign-ins and the email form.
Item {
    implicitWidth: orText.implicitWidth
    implicitHeight: orText.implicitHeight

    Text {
        id: orText

        anchors.centerIn: parent
        text: "or"
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.text
    }
}
