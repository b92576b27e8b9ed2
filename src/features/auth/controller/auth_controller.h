#pragma once

#include "core/async/async_value.h"
#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/auth/data/auth_user.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zorvek {

class AuthRepository;

// The one place that knows who is signed in. Its state drives the session gate and scopes local
// data to an account:
//   loading                the stored session is being restored (or a sign-in runs)
//   data with a user       someone is signed in
//   data without a user    nobody is
//   error                  the last attempt failed; the message is for the login screen
// The state is replaced whole and every replacement is announced, except loading by loading.
// A loading or error state keeps the user of the state it replaced (the "current user").
//
// On creation the controller restores the stored session from the preferences, without any
// network call, one event-loop turn later so that whatever shows the loading state gets to show
// it. The sign-in flows and sign-out join this class with the repository calls they need.
class AuthController final : public QObject {
    Q_OBJECT

public:
    using State = AsyncValue<std::optional<AuthUser>>;

    explicit AuthController(AuthRepository& repository, QObject* parent = nullptr);
    ~AuthController() override;

    const State& state() const noexcept { return m_state; }
    // The user of a data state, or the one a loading or error state carried over.
    std::optional<AuthUser> currentUser() const;
    // The current user's uid, or "" when nobody is signed in: the key of the account's data.
    QString accountId() const;

    // Puts a refreshed record of the signed-in user in place, with no other effect.
    void updateUser(AuthUser user);

signals:
    void stateChanged();

private:
    Task<void> _restore();
    void setState(State next);

    AuthRepository& m_repository;
    State m_state = State::loading();
    // Counts replacements, so that an operation that waited can tell it was overtaken.
    quint64 m_generation = 0;
    Lifetime m_lifetime;
};

} // namespace zorvek
