import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The signed-in window: a spinner while the workspace loads, a final sentence when it could not
// be loaded, and otherwise the tab strip above the content of the tab on show (or, without a
// tab, a hint to add one). The content is keyed by the tab's id: another tab gets a fresh one.
Rectangle {
    id: root

    required property DashboardViewModel dashboard
    // The tour is asked to start after the first frame drawn with a tab on show, and again after
    // each change of the tab on show; it starts only when it has never been completed.
    readonly property bool showsTab: root.dashboard.frame === DashboardViewModel.Ready && root.dashboard.activeTabId.length > 0
    property bool tourDue: true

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

    Connections {
        target: root.dashboard

        function onActiveTabChanged() {
            root.tourDue = true;
        }
    }

    Connections {
        target: root.Window.window
        enabled: root.tourDue && root.showsTab

        function onFrameSwapped() {
            root.tourDue = false;
            root.dashboard.onboarding.startIfFirstRun();
        }
    }

    OnboardingOverlay {
        anchors.fill: parent
        visible: root.dashboard.frame === DashboardViewModel.Ready
        tour: root.dashboard.onboarding
        steps: [
            {
                anchor: "onboarding.albumPicker",
                text: "Choose the album to upload photos to.",
                placement: OnboardingViewModel.TooltipPlacement.Bottom
            },
            {
                anchor: "onboarding.watchFolder",
                text: "Automatically upload new photos whenever they are added to a selected folder.",
                placement: OnboardingViewModel.TooltipPlacement.Bottom
            },
            {
                anchor: "onboarding.chooseFiles",
                text: "Choose photos from your computer or drag and drop them anywhere in this app.",
                placement: OnboardingViewModel.TooltipPlacement.Bottom
            },
            {
                anchor: "onboarding.startUpload",
                text: "Review your setup, then start uploading when you’re ready.",
                placement: OnboardingViewModel.TooltipPlacement.Bottom
            }
        ]

        DropTarget {
            anchors.fill: parent
            viewModel: root.dashboard.drop

            Item {
                objectName: "dashboardFrame"
                anchors.fill: parent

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
    }
}
