#include "core/platform/stop_signals.h"
#include "core/platform/windows_headers.h"

#include <QMetaObject>
#include <QPointer>

namespace zorvek {

namespace {

// The console's handler runs on a thread of its own; it only queues the signal to the owner.
QPointer<StopSignals> current;

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (StopSignals* owner = current.data())
            QMetaObject::invokeMethod(owner, &StopSignals::stopRequested, Qt::QueuedConnection);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent) {
    current = this;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

StopSignals::~StopSignals() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    current = nullptr;
}

} // namespace zorvek
