import QtQuick
import QtQuick.Controls.Basic
import Zorvek

// The create-album dialog's month calendar: a white card laid over everything below its parent
// (the date field), from 1 January 2000 to 1 January 2100, opening at the view model's month.
// Picking a day sets the date and closes it; a press outside the card and the field closes it.
Popup {
    id: card

    required property CreateAlbumViewModel viewModel

    // The month on show; month 0 to 11 as the grid counts.
    property int shownYear: viewModel.calendarYear
    property int shownMonth: viewModel.calendarMonth - 1

    readonly property bool _canGoBack: card.shownYear > 2000 || card.shownMonth > 0
    readonly property bool _canGoForward: card.shownYear < 2100

    function _step(months) {
        const index = card.shownYear * 12 + card.shownMonth + months;
        card.shownYear = Math.floor(index / 12);
        card.shownMonth = index % 12;
    }

    function _inRange(year, month, day) {
        const key = year * 10000 + (month + 1) * 100 + day;
        return key >= 20000101 && key <= 21000101;
    }

    objectName: "albumCalendar"
    padding: 8
    visible: card.viewModel.calendarOpen
    modal: false
    focus: true
    // The date field is the card's parent: a press on it toggles the card instead.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent
    onOpened: {
        card.shownYear = card.viewModel.calendarYear;
        card.shownMonth = card.viewModel.calendarMonth - 1;
    }
    onClosed: card.viewModel.closeCalendar()

    background: Rectangle {
        objectName: "calendarCard"
        radius: 12
        color: AppTheme.light.background
        border.width: 1
        border.color: "#E0E0E0"
    }

    Column {
        width: parent.width
        spacing: 4

        Item {
            width: parent.width
            height: 40

            AppIconButton {
                objectName: "calendarPrevious"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow-left"
                enabled: card._canGoBack
                onClicked: card._step(-1)
            }

            Text {
                objectName: "calendarTitle"
                anchors.centerIn: parent
                text: grid.title
                font: AppTheme.light.titleMedium
                color: AppTheme.light.text
            }

            AppIconButton {
                objectName: "calendarNext"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow-right"
                enabled: card._canGoForward
                onClicked: card._step(1)
            }
        }

        DayOfWeekRow {
            width: parent.width
            font: AppTheme.light.bodySmall
        }

        MonthGrid {
            id: grid

            width: parent.width
            year: card.shownYear
            month: card.shownMonth

            // The grid gives its delegates a context of their own, which a bound component
            // cannot have; ids outside the delegate are reached unqualified here.
            // qmllint disable unqualified
            delegate: Text {
                id: dayCell

                required property var model
                readonly property int year: dayCell.model.year
                readonly property int month: dayCell.model.month
                readonly property int day: dayCell.model.day

                readonly property bool _pickable: dayCell.month === grid.month && card._inRange(dayCell.year, dayCell.month, dayCell.day)

                objectName: dayCell.month === grid.month ? "calendarDay:" + dayCell.day : ""
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: dayCell.day
                font: AppTheme.light.bodyMedium
                color: dayCell._pickable ? AppTheme.light.text : AppTheme.light.disabledContent
                height: 32

                MouseArea {
                    anchors.fill: parent
                    enabled: dayCell._pickable
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.viewModel.pickDay(dayCell.year, dayCell.month + 1, dayCell.day)
                }
            }
            // qmllint enable unqualified
        }
    }
}
