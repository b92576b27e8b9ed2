#pragma once

#include "core/async/async_value.h"
#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/user/models/user_model.h"

#include <QObject>

#include <optional>

namespace zorvek {

class UserRepository;

// Holds the signed-in user's profile: data without a profile until one is fetched or set, data
// with it afterwards, and without again after sign-out. A failed fetch leaves the state as it
// was, and so does a fetch overtaken by clear() or setUser() (a sign-out or another sign-in):
// its answer belongs to a session that is over. UI thread only.
class UserController final : public QObject {
    Q_OBJECT

public:
    using State = AsyncValue<std::optional<UserModel>>;

    explicit UserController(UserRepository& repository, QObject* parent = nullptr);
    ~UserController() override;

    const State& state() const noexcept { return m_state; }
    // The profile on show, if any.
    std::optional<UserModel> profile() const;

    // Reads the profile from the service; on success puts it in the state and returns it,
    // otherwise returns nothing and changes nothing.
    Task<std::optional<UserModel>> fetch();
    void setUser(UserModel profile);
    void clear();

signals:
    void stateChanged();

private:
    void setState(State next);

    UserRepository& m_repository;
    State m_state = State::loading();
    // Counts sessions (clear and setUser); a fetch applies its answer only within its own.
    quint64 m_session = 0;
    Lifetime m_lifetime;
};

} // namespace zorvek
