/*
 * Sets the lock's path and, on destruction, drops any held lock through the platform's release().
 */
#include "core/platform/instance_lock.h"

#include <utility>

namespace zorvek {

InstanceLock::InstanceLock(QString filePath)
    : m_path(std::move(filePath)) {}

InstanceLock::~InstanceLock() {
    release();
}

} // namespace zorvek
