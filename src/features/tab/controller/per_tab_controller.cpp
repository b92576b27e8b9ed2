#include "features/tab/controller/per_tab_controller.h"

#include <utility>

namespace zorvek {

PerTabController::PerTabController(QString tabId, QObject* parent)
    : QObject(parent)
    , m_tabId(std::move(tabId)) {}

PerTabController::~PerTabController() = default;

void PerTabController::dispose() {
    if (m_lifetime.disposed())
        return;
    // The flag first: whatever onDispose() cancels may resume a coroutine, which must find the
    // controller already disposed.
    m_lifetime.dispose();
    onDispose();
    emit disposed();
}

} // namespace zorvek
