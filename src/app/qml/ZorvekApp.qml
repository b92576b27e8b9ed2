import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The root screen. It shows exactly one of three screens, chosen from the sign-in state alone
// (AppShell.screen): the splash while the session is restored or an email sign-in runs, the
// login screen when nobody is signed in (with the error of a failed attempt), and the dashboard,
// inside the update checker, when a user is signed in. A screen that leaves is destroyed with its
// local state; one that comes back starts afresh.
AppShell {
    id: root

    objectName: "zorvekApp"

    // One screen at a time: each repeater holds its screen while the gate chooses it, keyed by
    // the screen's view model, so a screen that comes back starts afresh.
    Item {
        objectName: "sessionGate"
        anchors.fill: parent

        Repeater {
            model: root.screen === AppShell.Splash ? 1 : 0

            delegate: SplashScreen {
                anchors.fill: parent
            }
        }

        Repeater {
            model: root.login ? [root.login] : []

            delegate: LoginScreen {
                required property LoginViewModel modelData

                anchors.fill: parent
                viewModel: modelData
            }
        }

        Repeater {
            model: root.dashboard ? [root.dashboard] : []

            delegate: UpdateChecker {
                id: updateChecker

                required property DashboardViewModel modelData

                anchors.fill: parent
                viewModel: modelData.update

                DashboardScreen {
                    anchors.fill: parent
                    dashboard: updateChecker.modelData
                }
            }
        }
    }

    // White, the brand mark in the corner and a progress ring in the middle; no text, no controls.
    // Private to the root, like the gate it serves.
    component SplashScreen: Rectangle {
        objectName: "splashScreen"
        color: AppTheme.light.background

        BrandingColumn {
            x: 20
            y: 20
        }

        BusyIndicator {
            objectName: "splashProgress"
            anchors.centerIn: parent
            running: true
        }
    }
}
