/*
 * Keeps the signed-in profile as an AsyncValue and raises stateChanged on every change. setUser
 * and clear bump a session counter, and fetch captures that counter before awaiting. An answer
 * that arrives after a sign-in or sign-out is therefore dropped.
 */
#include "features/user/controller/user_controller.h"

#include "features/user/data/user_repository.h"

#include <utility>

namespace zorvek {

UserController::UserController(UserRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository) {
    // Nothing to load at creation: the profile comes with the session.
    m_state = State::data(std::nullopt);
}

UserController::~UserController() = default;

std::optional<UserModel> UserController::profile() const {
    const std::optional<UserModel>* value = m_state.value();
    // Yields no profile both when value() gives no pointer and when the data holds none.
    return value ? *value : std::nullopt;
}

Task<std::optional<UserModel>> UserController::fetch() {
    const auto life = m_lifetime.flag();
    const quint64 session = m_session;
    const ApiResponse<UserModel> response = co_await m_repository.getUser();
    // Disposal is tested before m_session is read, so the controller's members are touched only
    // while its lifetime is live.
    if (life->disposed() || session != m_session || !response.isSuccess() || !response.data)
        co_return std::nullopt;
    setState(State::data(*response.data));
    co_return response.data;
}

void UserController::setUser(UserModel profile) {
    ++m_session;
    setState(State::data(std::move(profile)));
}

void UserController::clear() {
    ++m_session;
    setState(State::data(std::nullopt));
}

void UserController::setState(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

} // namespace zorvek
