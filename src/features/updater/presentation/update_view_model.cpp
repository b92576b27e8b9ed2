/*
 * Exposes UpdateController's state to QML, caching only the status so onStateChanged can tell a
 * move into Available; the other properties are read from the controller on each access.
 */
#include "features/updater/presentation/update_view_model.h"

#include "features/updater/controller/update_controller.h"

namespace zorvek {

namespace {

UpdateViewModel::Status statusOf(UpdateStatus status) {
    switch (status) {
    case UpdateStatus::idle:
        return UpdateViewModel::Status::Idle;
    case UpdateStatus::checking:
        return UpdateViewModel::Status::Checking;
    case UpdateStatus::available:
        return UpdateViewModel::Status::Available;
    case UpdateStatus::upToDate:
        return UpdateViewModel::Status::UpToDate;
    case UpdateStatus::downloading:
        return UpdateViewModel::Status::Downloading;
    case UpdateStatus::readyToInstall:
        return UpdateViewModel::Status::ReadyToInstall;
    case UpdateStatus::error:
        return UpdateViewModel::Status::Error;
    }
    // Reached only for a value outside the enumerators, which falls back to Idle.
    return UpdateViewModel::Status::Idle;
}

} // namespace

UpdateViewModel::UpdateViewModel(UpdateController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_status(statusOf(controller.state().status)) {
    connect(&m_controller, &UpdateController::stateChanged, this, &UpdateViewModel::onStateChanged);
}

UpdateViewModel::Status UpdateViewModel::status() const {
    return m_status;
}

QString UpdateViewModel::versionName() const {
    const auto& info = m_controller.state().info;
    return info ? info->versionName : QString();
}

double UpdateViewModel::progress() const {
    return m_controller.state().progress;
}

QString UpdateViewModel::errorMessage() const {
    return m_controller.state().errorMessage.value_or(QString());
}

void UpdateViewModel::checkForUpdate() {
    // The task is detached, so the QML call returns at once and the controller carries on alone.
    m_controller.checkForUpdate().detach();
}

void UpdateViewModel::downloadAndOpen() {
    m_controller.downloadAndOpen().detach();
}

void UpdateViewModel::dismiss() {
    m_controller.dismiss();
}

void UpdateViewModel::onStateChanged() {
    const Status previous = m_status;
    m_status = statusOf(m_controller.state().status);
    // Emitted on every change, such as progress going from 0.3 to 0.4, since all four properties
    // share this signal.
    emit stateChanged();
    if (m_status == Status::Available && previous != Status::Available)
        emit offered();
}

} // namespace zorvek
