#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQmlIntegration>

class QQuickItem;

namespace zorvek {

class OnboardingController;

// What the tour overlay needs from the application's tour: whether it shows and at which step,
// the card's buttons, the dashboard's start request, and the geometry of the card and the
// controls it points at. Made with the dashboard; the tour itself outlives it.
class OnboardingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard hands the tour to its overlay.")
    // Both enumerations have a Right: QML names them with their enumeration.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stateChanged)

public:
    // Where the card sits relative to the control it explains. Upper case: QML reads them as
    // OnboardingViewModel.TooltipPlacement.Bottom.
    enum class TooltipPlacement { Right, Bottom, Left, Top };
    Q_ENUM(TooltipPlacement)
    // Where the card's arrow points.
    enum class ArrowDirection { Up, Down, Left, Right };
    Q_ENUM(ArrowDirection)

    static constexpr double cardWidth = 231;
    static constexpr double cardGap = 16;
    // The card's height as the top placement assumes it.
    static constexpr double assumedCardHeight = 100;
    static constexpr double margin = 8;

    explicit OnboardingViewModel(OnboardingController& controller, QObject* parent = nullptr);

    bool active() const;
    int stepIndex() const;

    Q_INVOKABLE void startIfFirstRun();
    Q_INVOKABLE void next(int stepCount);
    Q_INVOKABLE void previous();

    // The rectangle, in window coordinates, of the first item at or below `scope` named
    // `anchor`; an empty rectangle while there is none or it is hidden or not yet laid out.
    Q_INVOKABLE QRectF findTarget(QQuickItem* scope, const QString& anchor) const;
    // The card's top-left corner for a target (the control grown by the cut-out's margin) in an
    // area of the given size, kept inside the area's margins.
    Q_INVOKABLE QPointF cardPosition(const QRectF& target, TooltipPlacement placement,
                                     const QSizeF& area) const {
        return cardOffset(target, placement, area);
    }
    // The arrow faces the target: a card below it points up.
    Q_INVOKABLE ArrowDirection arrowFor(TooltipPlacement placement) const {
        return arrowDirection(placement);
    }

    static QPointF cardOffset(const QRectF& target, TooltipPlacement placement, const QSizeF& area);
    static ArrowDirection arrowDirection(TooltipPlacement placement);

signals:
    void stateChanged();

private:
    OnboardingController& m_controller;
};

} // namespace zorvek
