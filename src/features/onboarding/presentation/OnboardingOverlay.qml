import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Zorvek

// Shows its content and, while the tour runs, the tour above it: the content darkened except for
// a rounded window around the control of the current step, and a card beside that window with
// the step's text, the step dots and the buttons that move through the steps.
//
// The control is looked up by its object name once per step, after a frame has been drawn (so
// that layouts have placed it), and its rectangle is kept for the step: moving or resizing the
// window while a step shows does not move the window in the scrim. Until a frame finds the
// control the tour layer stays hidden. While the layer shows, the content gets neither taps nor
// keys: every tap that misses the card's buttons is swallowed, the cut-out included, and the
// keyboard stays on the card's buttons.
Item {
    id: root

    required property OnboardingViewModel tour
    // The steps in order, each { anchor: the control's objectName, text: the card's text,
    // placement: an OnboardingViewModel.TooltipPlacement }.
    property var steps: []
    default property alias content: contentHolder.data

    // The control of step `measuredStep`, in this item's coordinates; -1 until one was found.
    property int measuredStep: -1
    property rect measuredRect
    readonly property bool measuring: root.tour.active && root.measuredStep !== root.tour.stepIndex
    readonly property bool showingLayer: root.tour.active && root.measuredStep === root.tour.stepIndex
    readonly property var currentStep: root.tour.stepIndex < root.steps.length ? root.steps[root.tour.stepIndex] : null

    objectName: "onboardingOverlay"

    function measure(step: int) {
        if (!root.visible || !root.Window.window || step >= root.steps.length)
            return;
        const found = root.tour.findTarget(contentHolder, root.steps[step].anchor);
        if (found.width <= 0 || found.height <= 0)
            return;
        const topLeft = root.mapFromItem(null, found.x, found.y);
        root.measuredRect = Qt.rect(topLeft.x, topLeft.y, found.width, found.height);
        root.measuredStep = step;
    }

    // A step that is not measured yet asks for a frame; each drawn frame then tries to measure
    // it, until one finds the control.
    onMeasuringChanged: {
        if (root.measuring && root.Window.window)
            root.Window.window.update();
    }

    Connections {
        target: root.Window.window
        enabled: root.measuring

        function onFrameSwapped() {
            root.measure(root.tour.stepIndex);
        }
    }

    Item {
        id: contentHolder

        anchors.fill: parent
    }

    FocusScope {
        id: layer

        // The control grown by 8 on every side: the window in the scrim.
        readonly property rect target: Qt.rect(root.measuredRect.x - 8, root.measuredRect.y - 8, root.measuredRect.width + 16, root.measuredRect.height + 16)
        readonly property string cutout: {
            const x = layer.target.x;
            const y = layer.target.y;
            const w = layer.target.width;
            const h = layer.target.height;
            const r = 12;
            return `M ${x + r} ${y} H ${x + w - r} A ${r} ${r} 0 0 1 ${x + w} ${y + r} V ${y + h - r} A ${r} ${r} 0 0 1 ${x + w - r} ${y + h} H ${x + r} A ${r} ${r} 0 0 1 ${x} ${y + h - r} V ${y + r} A ${r} ${r} 0 0 1 ${x + r} ${y} Z`;
        }
        readonly property int placement: root.currentStep ? root.currentStep.placement : OnboardingViewModel.TooltipPlacement.Bottom
        readonly property var buttons: prevButton.visible ? [prevButton, nextButton] : [nextButton]

        function moveFocus(forward: bool) {
            const index = layer.buttons.indexOf(layer.Window.activeFocusItem);
            const count = layer.buttons.length;
            const nextIndex = index < 0 ? 0 : (index + (forward ? 1 : count - 1)) % count;
            layer.buttons[nextIndex].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
        }

        objectName: "tourLayer"
        anchors.fill: parent
        visible: root.showingLayer

        // The keyboard moves to the card as the layer comes up and stays there.
        onVisibleChanged: {
            if (layer.visible)
                nextButton.forceActiveFocus(Qt.OtherFocusReason);
        }

        // Tab and Shift+Tab go round the card's buttons (the buttons catch them before the window's
        // own focus chain would leave the card); Enter and Space press the focused button;
        // nothing else gets past the layer.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                layer.moveFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier));
            event.accepted = true;
        }
        Keys.onReleased: event => {
            event.accepted = true;
        }

        MouseArea {
            objectName: "tourTapGuard"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => {
                wheel.accepted = true;
            }
        }

        Shape {
            objectName: "tourScrim"
            anchors.fill: parent

            ShapePath {
                fillRule: ShapePath.OddEvenFill
                fillColor: Qt.rgba(0x1C / 255, 0x1B / 255, 0x1F / 255, 0.5)
                strokeColor: "transparent"
                strokeWidth: 0

                PathSvg {
                    path: `M 0 0 H ${layer.width} V ${layer.height} H 0 Z ${layer.cutout}`
                }
            }

            ShapePath {
                fillColor: "transparent"
                strokeColor: "#FFFFFF"
                strokeWidth: 2

                PathSvg {
                    path: layer.cutout
                }
            }
        }

        Item {
            id: card

            readonly property point position: root.tour.cardPosition(layer.target, layer.placement, Qt.size(root.width, root.height))
            readonly property int arrow: root.tour.arrowFor(layer.placement)

            objectName: "tourCard"
            x: card.position.x
            y: card.position.y
            width: 231
            height: cardColumn.implicitHeight + 24

            // A soft shadow below the card: two faint layers, offset downwards.
            Rectangle {
                x: 0
                y: 3
                width: parent.width
                height: parent.height
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.08)
            }

            Rectangle {
                x: -1
                y: 1
                width: parent.width + 2
                height: parent.height + 2
                radius: 13
                color: Qt.rgba(0, 0, 0, 0.06)
            }

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "#FFFFFF"
            }

            // White triangle outside the edge that faces the target, centred on that edge, its
            // tip 10 beyond it.
            Shape {
                id: arrowShape

                readonly property bool vertical: card.arrow === OnboardingViewModel.ArrowDirection.Up || card.arrow === OnboardingViewModel.ArrowDirection.Down
                readonly property real across: 12.99
                readonly property real along: 11.25

                objectName: "tourArrow"
                width: arrowShape.vertical ? arrowShape.across : arrowShape.along
                height: arrowShape.vertical ? arrowShape.along : arrowShape.across
                x: {
                    switch (card.arrow) {
                    case OnboardingViewModel.ArrowDirection.Left:
                        return -10;
                    case OnboardingViewModel.ArrowDirection.Right:
                        return card.width + 10 - arrowShape.width;
                    default:
                        return (card.width - arrowShape.width) / 2;
                    }
                }
                y: {
                    switch (card.arrow) {
                    case OnboardingViewModel.ArrowDirection.Up:
                        return -10;
                    case OnboardingViewModel.ArrowDirection.Down:
                        return card.height + 10 - arrowShape.height;
                    default:
                        return (card.height - arrowShape.height) / 2;
                    }
                }

                ShapePath {
                    fillColor: "#FFFFFF"
                    strokeColor: "transparent"
                    strokeWidth: 0

                    PathSvg {
                        path: {
                            const w = arrowShape.width;
                            const h = arrowShape.height;
                            switch (card.arrow) {
                            case OnboardingViewModel.ArrowDirection.Up:
                                return `M ${w / 2} 0 L ${w} ${h} L 0 ${h} Z`;
                            case OnboardingViewModel.ArrowDirection.Down:
                                return `M ${w / 2} ${h} L 0 0 L ${w} 0 Z`;
                            case OnboardingViewModel.ArrowDirection.Left:
                                return `M 0 ${h / 2} L ${w} 0 L ${w} ${h} Z`;
                            default:
                                return `M ${w} ${h / 2} L 0 ${h} L 0 0 Z`;
                            }
                        }
                    }
                }
            }

            Column {
                id: cardColumn

                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12

                Text {
                    objectName: "tourText"
                    width: parent.width
                    text: root.currentStep ? root.currentStep.text : ""
                    font: AppTheme.light.bodyMedium
                    color: AppTheme.light.text
                    wrapMode: Text.Wrap
                }

                Item {
                    width: parent.width
                    height: nextButton.implicitHeight

                    Row {
                        objectName: "tourStepDots"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        Repeater {
                            // Whether each step is the current one: a delegate cannot reach the
                            // overlay by its id.
                            model: root.steps.map((step, index) => index === root.tour.stepIndex)

                            delegate: Rectangle {
                                id: dot

                                required property bool modelData

                                objectName: "tourStepDot"
                                width: 6
                                height: 6
                                radius: 3
                                color: AppTheme.light.text
                                opacity: dot.modelData ? 1.0 : 0.15
                            }
                        }
                    }

                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        TourButton {
                            id: prevButton

                            objectName: "tourPrevButton"
                            visible: root.tour.stepIndex > 0
                            text: "Prev"
                            Keys.onTabPressed: layer.moveFocus(true)
                            Keys.onBacktabPressed: layer.moveFocus(false)
                            onClicked: root.tour.previous()
                            // Going back to the first step hides it: the keyboard moves on to
                            // Next instead of dropping out of the card.
                            onVisibleChanged: {
                                if (!prevButton.visible && layer.visible)
                                    nextButton.forceActiveFocus(Qt.OtherFocusReason);
                            }
                        }

                        TourButton {
                            id: nextButton

                            objectName: "tourNextButton"
                            filled: true
                            text: root.steps.length === root.tour.stepIndex + 1 ? "Done" : "Next"
                            Keys.onTabPressed: layer.moveFocus(true)
                            Keys.onBacktabPressed: layer.moveFocus(false)
                            onClicked: root.tour.next(root.steps.length)
                        }
                    }
                }
            }
        }
    }

    // A small pill: outlined, or filled dark with a white label. Enter and Return press it, as
    // Space does.
    component TourButton: Button {
        id: button

        property bool filled: false

        implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 32
        leftPadding: 14
        rightPadding: 14
        topPadding: 0
        bottomPadding: 0
        font: AppTheme.light.buttonLabel
        hoverEnabled: false
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()

        contentItem: Text {
            text: button.text
            font: button.font
            color: button.filled ? AppTheme.light.primaryForeground : AppTheme.light.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: height / 2
            color: button.filled ? AppTheme.light.primary : "transparent"
            border.width: button.filled ? 0 : 1
            border.color: AppTheme.light.primary
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
