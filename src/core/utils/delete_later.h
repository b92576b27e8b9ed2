#pragma once

#include <QObject>

namespace zorvek {

// A deleter for std::unique_ptr that leaves the object to its thread's event loop: a
// QNetworkReply, say, whose signals may still be queued when its owner lets go of it.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace zorvek
