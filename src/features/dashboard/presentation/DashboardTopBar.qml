import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvek

// The tab strip, 44 px high: the profile button, a left scroll button while the row can scroll
// left, the row of tabs followed by a separator and the add button (which scroll with the tabs),
// and a right scroll button while the row can scroll right. The scroll buttons move the row by
// 200 px, clamped to its range, eased out over 200 ms.
Rectangle {
    id: bar

    required property TabListModel tabs
    property string profilePhotoUrl
    property bool canScrollLeft: false
    property bool canScrollRight: false
    readonly property alias scrollOffset: tabRow.contentX

    signal select(int index)
    signal close(int index)
    signal add
    signal help
    signal logout

    // Re-reads the row's offset against its range; the flags (and so the buttons) change only
    // when they differ.
    function updateScrollState() {
        const minimum = tabRow.originX;
        const maximum = tabRow.originX + Math.max(0, tabRow.contentWidth - tabRow.width);
        const left = tabRow.contentX > minimum + 0.5;
        const right = tabRow.contentX < maximum - 0.5;
        if (left !== bar.canScrollLeft)
            bar.canScrollLeft = left;
        if (right !== bar.canScrollRight)
            bar.canScrollRight = right;
    }

    function scrollBy(delta) {
        const minimum = tabRow.originX;
        const maximum = tabRow.originX + Math.max(0, tabRow.contentWidth - tabRow.width);
        scrollAnimation.stop();
        scrollAnimation.to = Math.min(maximum, Math.max(minimum, tabRow.contentX + delta));
        scrollAnimation.start();
    }

    // A row that got wider, or content that got shorter, may leave the offset past the end.
    function clampOffset() {
        if (scrollAnimation.running)
            return;
        const maximum = tabRow.originX + Math.max(0, tabRow.contentWidth - tabRow.width);
        tabRow.contentX = Math.min(maximum, Math.max(tabRow.originX, tabRow.contentX));
    }

    // After layout: a change of width or content is only final once the frame is laid out.
    function scheduleScrollState() {
        scrollStateTimer.restart();
    }

    objectName: "dashboardTopBar"
    implicitHeight: 44
    color: AppTheme.light.background

    onWidthChanged: scheduleScrollState()
    Component.onCompleted: scheduleScrollState()

    Timer {
        id: scrollStateTimer

        interval: 0
        onTriggered: {
            bar.clampOffset();
            bar.updateScrollState();
        }
    }

    NumberAnimation {
        id: scrollAnimation

        target: tabRow
        property: "contentX"
        duration: 200
        easing.type: Easing.OutCubic
        // The buttons that came or went on the way changed the row's width, and so its end.
        onFinished: bar.scheduleScrollState()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ProfileButton {
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            photoUrl: bar.profilePhotoUrl
            onHelp: bar.help()
            onLogout: bar.logout()
        }

        AppIconButton {
            objectName: "scrollLeftButton"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 44
            visible: bar.canScrollLeft
            iconName: "arrow-left"
            focusPolicy: Qt.NoFocus
            onClicked: bar.scrollBy(-200)
        }

        Flickable {
            id: tabRow

            objectName: "tabRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            contentWidth: tabsRow.width
            contentHeight: 44
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            onContentXChanged: bar.updateScrollState()
            onContentWidthChanged: bar.scheduleScrollState()
            onWidthChanged: bar.scheduleScrollState()

            Row {
                id: tabsRow

                height: 44

                Repeater {
                    objectName: "tabRepeater"
                    model: bar.tabs
                    delegate: EventTab {}
                    // A delegate cannot reach the bar by its id; its taps are wired from here.
                    onItemAdded: (index, item) => {
                        const tab = item as EventTab;
                        tab.tapped.connect(() => bar.select(tab.index));
                        tab.closeRequested.connect(() => bar.close(tab.index));
                    }
                }

                TabSeparator {}

                AppIconButton {
                    objectName: "addTabButton"
                    width: 44
                    height: 44
                    iconName: "add"
                    focusPolicy: Qt.NoFocus
                    onClicked: bar.add()
                }
            }
        }

        AppIconButton {
            objectName: "scrollRightButton"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 44
            visible: bar.canScrollRight
            iconName: "arrow-right"
            focusPolicy: Qt.NoFocus
            onClicked: bar.scrollBy(200)
        }
    }

    component TabSeparator: Item {
        width: 9
        height: 44

        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 24
            color: "#E0E0E0"
        }
    }

    // A 32 px round avatar: the profile photo when there is one, else a person outline on light
    // grey. It opens the menu with Help and Logout below it.
    component ProfileButton: Item {
        id: profile

        required property string photoUrl
        readonly property bool hasPhoto: photoUrl.length > 0

        signal help
        signal logout

        objectName: "profileButton"
        implicitWidth: 32
        implicitHeight: 32

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "#EEEEEE"
            visible: !profile.hasPhoto

            AppIcon {
                anchors.centerIn: parent
                name: "person"
                color: AppTheme.light.secondaryText
            }
        }

        Image {
            objectName: "profilePhoto"
            anchors.fill: parent
            visible: profile.hasPhoto
            source: profile.photoUrl
            sourceSize.width: 64
            sourceSize.height: 64
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        // Rounds the photo: a ring in the bar's colour covers the square's corners.
        Rectangle {
            anchors.centerIn: parent
            width: 48
            height: 48
            radius: 24
            color: "transparent"
            border.width: 8
            border.color: AppTheme.light.background
            visible: profile.hasPhoto
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: profileMenu.open()
        }

        Menu {
            id: profileMenu

            objectName: "profileMenu"
            y: profile.height + 4
            topPadding: 4
            bottomPadding: 4

            background: Rectangle {
                implicitWidth: 160
                color: AppTheme.light.background
                border.width: 1
                border.color: "#E0E0E0"
                radius: 4
            }

            ProfileMenuItem {
                objectName: "helpMenuItem"
                text: "Help"
                iconName: "help"
                tint: AppTheme.light.text
                onTriggered: profile.help()
            }

            ProfileMenuItem {
                objectName: "logoutMenuItem"
                text: "Logout"
                iconName: "log-out"
                tint: "#DC362E"
                onTriggered: profile.logout()
            }
        }
    }

    component ProfileMenuItem: MenuItem {
        id: item

        required property string iconName
        required property color tint

        hoverEnabled: false
        implicitWidth: 160

        contentItem: Row {
            spacing: 12
            leftPadding: 4

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: item.iconName
                color: item.tint
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font: AppTheme.light.bodyMedium
                color: item.tint
            }
        }

        background: Rectangle {
            color: AppTheme.light.background
        }
    }
}
