import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The signed-in window: a spinner while the workspace loads, a final sentence when it could not
// be loaded, and otherwise the tab strip above the content of the tab on show (or, without a
// tab, a hint to add one). The content is keyed by the tab's id: another tab gets a fresh one.
Rectangle {
    id: root

    required property DashboardViewModel dashboard

    objectName: "dashboardScreen"
    color: AppTheme.light.background

    BusyIndicator {
        objectName: "dashboardLoading"
        anchors.centerIn: parent
        visible: root.dashboard.frame === DashboardViewModel.Loading
        running: visible
    }

    Text {
        objectName: "dashboardFailure"
        anchors.centerIn: parent
        visible: root.dashboard.frame === DashboardViewModel.Failed
        text: "Something went wrong. Please restart the app."
        font: AppTheme.light.bodyMedium
        color: AppTheme.light.text
    }

    // Tour: the onboarding overlay wraps this frame here, is given the four steps (album field,
    // watch folder, choose files, start upload: the panel's "onboarding.*" controls) and calls
    // startIfFirstRun after every frame built with a tab on show (activeTabId non-empty).
    Item {
        objectName: "dashboardFrame"
        anchors.fill: parent
        visible: root.dashboard.frame === DashboardViewModel.Ready

        DashboardTopBar {
            id: topBar

            anchors.left: parent.left
            anchors.right: parent.right
            tabs: root.dashboard.tabs
            profilePhotoUrl: root.dashboard.profilePhotoUrl
            onSelect: index => root.dashboard.selectTab(index)
            onClose: index => root.dashboard.closeTab(index)
            onAdd: root.dashboard.addTab()
            onHelp: root.dashboard.openHelp()
            onLogout: root.dashboard.logout()
        }

        Item {
            objectName: "dashboardBody"
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Text {
                objectName: "noTabsText"
                anchors.centerIn: parent
                visible: root.dashboard.activeTabId.length === 0
                text: "No tabs open. Press + to add one."
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
            }

            Repeater {
                model: root.dashboard.content ? [root.dashboard.content] : []

                delegate: TabContent {
                    required property TabContentViewModel modelData

                    anchors.fill: parent
                    viewModel: modelData
                }
            }
        }
    }
}
