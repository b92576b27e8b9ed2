import QtQuick

// Stands where the dashboard goes until it exists: says who is signed in.
Rectangle {
    property string accountEmail

    objectName: "dashboardScreen"
    color: AppTheme.light.background

    Text {
        objectName: "dashboardAccount"
        anchors.centerIn: parent
        text: "Signed in as " + parent.accountEmail
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.secondaryText
    }
}
