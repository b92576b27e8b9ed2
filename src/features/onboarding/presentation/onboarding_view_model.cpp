/*
 * Forwards the overlay's tour actions to the shared OnboardingController and re-emits its
 * stateChanged, so QML rereads active and stepIndex from the controller; the view model holds no
 * tour state of its own. The geometry helpers are pure: findTarget measures a named item in scene
 * coordinates, cardOffset places the card beside a target rectangle and clamps it into the area,
 * and arrowDirection picks the arrow from the placement.
 */
#include "features/onboarding/presentation/onboarding_view_model.h"

#include "app/item_tree.h"
#include "features/onboarding/controller/onboarding_controller.h"

#include <QQuickItem>

#include <algorithm>

namespace zorvek {

OnboardingViewModel::OnboardingViewModel(OnboardingController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller) {
    connect(&m_controller, &OnboardingController::stateChanged, this,
            &OnboardingViewModel::stateChanged);
}

bool OnboardingViewModel::active() const {
    return m_controller.state().active;
}

int OnboardingViewModel::stepIndex() const {
    return m_controller.state().stepIndex;
}

void OnboardingViewModel::startIfFirstRun() {
    m_controller.startIfFirstRun();
}

void OnboardingViewModel::next(int stepCount) {
    m_controller.next(stepCount);
}

void OnboardingViewModel::previous() {
    m_controller.previous();
}

QRectF OnboardingViewModel::findTarget(QQuickItem* scope, const QString& anchor) const {
    // A null scope yields the empty rectangle without searching.
    const QQuickItem* item = scope ? findItemInTree(scope, anchor) : nullptr;
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return {};
    // Maps the item's own box, from its origin to its size, into scene coordinates.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPointF OnboardingViewModel::cardOffset(const QRectF& target, TooltipPlacement placement,
                                        const QSizeF& area) {
    // Example: Right placement for a target at (100, 50) sized 40 by 20 gives (156, 50) before
    // clamping.
    QPointF position;
    switch (placement) {
    case TooltipPlacement::Right:
        position = {target.right() + cardGap, target.top()};
        break;
    case TooltipPlacement::Bottom:
        position = {target.left(), target.bottom() + cardGap};
        break;
    case TooltipPlacement::Left:
        position = {target.left() - cardGap - cardWidth, target.top()};
        break;
    case TooltipPlacement::Top:
        position = {target.left(), target.top() - cardGap - assumedCardHeight};
        break;
    }
    // std::clamp needs lo <= hi, which the max() guarantees even for an area narrower than
    // the card.
    const double maxLeft = std::max(margin, area.width() - cardWidth - margin);
    // Only the top corner is kept inside the margins here; the card's height is not subtracted.
    const double maxTop = std::max(margin, area.height() - margin);
    return {std::clamp(position.x(), margin, maxLeft), std::clamp(position.y(), margin, maxTop)};
}

OnboardingViewModel::ArrowDirection
OnboardingViewModel::arrowDirection(TooltipPlacement placement) {
    switch (placement) {
    case TooltipPlacement::Right:
        return ArrowDirection::Left;
    case TooltipPlacement::Left:
        return ArrowDirection::Right;
    case TooltipPlacement::Top:
        return ArrowDirection::Down;
    case TooltipPlacement::Bottom:
        break;
    }
    // Bottom lands here, as does any value outside the four named placements.
    return ArrowDirection::Up;
}

} // namespace zorvek
