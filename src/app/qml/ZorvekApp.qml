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

    Loader {
        objectName: "sessionGate"
        anchors.fill: parent
        sourceComponent: {
            switch (root.screen) {
            case AppShell.Dashboard:
                return dashboardScreen;
            case AppShell.Splash:
                return splashScreen;
            default:
                return loginScreen;
            }
        }
    }

    // The screens read the root's properties by its id. A bound component would say so to the
    // linter, but Qt 6.4's Loader refuses to create bound components (it gives them a context of
    // their own), so these accesses are allowed here instead.
    // qmllint disable unqualified
    Component {
        id: dashboardScreen

        UpdateCheckerPlaceholder {
            DashboardScreen {
                anchors.fill: parent
                dashboard: root.dashboard
            }
        }
    }

    Component {
        id: splashScreen

        SplashScreen {}
    }

    Component {
        id: loginScreen

        LoginScreen {
            container: root.container
        }
    }
    // qmllint enable unqualified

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
