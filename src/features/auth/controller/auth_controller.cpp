#include "features/auth/controller/auth_controller.h"

#include "core/async/timer_awaiter.h"
#include "features/auth/data/auth_repository.h"

#include <exception>
#include <utility>

namespace zorvek {

AuthController::AuthController(AuthRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository) {
    _restore();
}

AuthController::~AuthController() = default;

std::optional<AuthUser> AuthController::currentUser() const {
    const std::optional<AuthUser>* user = m_state.value();
    return user ? *user : std::nullopt;
}

QString AuthController::accountId() const {
    const std::optional<AuthUser> user = currentUser();
    return user ? user->uid : QString();
}

void AuthController::updateUser(AuthUser user) {
    setState(State::data(std::move(user)));
}

Task<void> AuthController::_restore() {
    const auto life = m_lifetime.flag();
    const quint64 generation = m_generation;
    co_await yieldToEventLoop();
    if (life->disposed())
        co_return;
    // A sign-in or refresh that came first has the newer word.
    if (m_generation != generation)
        co_return;
    try {
        setState(State::data(m_repository.restoreSession()));
    } catch (...) {
        setState(State::error(std::current_exception()));
    }
}

void AuthController::setState(State next) {
    const bool announce = !(m_state.isLoading() && next.isLoading());
    m_state = next.withPrevious(m_state);
    ++m_generation;
    if (announce)
        emit stateChanged();
}

} // namespace zorvek
