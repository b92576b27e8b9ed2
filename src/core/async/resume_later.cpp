/*
 * Queues the resume as a functor on the application object, so the coroutine runs from that
 * object's event loop and never inside this call.
 */
#include "core/async/resume_later.h"

#include "core/async/async_log.h"

#include <QCoreApplication>

namespace zorvek::detail {

void resumeLater(std::coroutine_handle<> handle) noexcept {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qCCritical(lcAsync, "No application object: a suspended coroutine can never resume");
        return;
    }
    QMetaObject::invokeMethod(
        app, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace zorvek::detail
