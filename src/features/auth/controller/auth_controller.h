#pragma once

#include "core/async/async_value.h"
#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/auth/data/auth_user.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zorvek {

class AuthRepository;
class BrowserSignIn;
class UserController;
class UserRepository;

// The one place that knows who is signed in. Its state drives the session gate and scopes local
// data to an account:
//   loading                the stored session is being restored (or a sign-in runs)
//   data with a user       someone is signed in
//   data without a user    nobody is
//   error                  the last attempt failed; the message is for the login screen
// The state is replaced whole and every replacement is announced, except loading by loading.
// A loading or error state keeps the user of the state it replaced (the "current user"), so a
// refused sign-in leaves an error that still names the refused user until the next sign-in or
// sign-out.
//
// On creation the controller restores the stored session from the preferences, without any
// network call, one event-loop turn later so that whatever shows the loading state gets to show
// it; with a session it then starts loading the profile. A new sign-in counts only once the
// service knows the account (verifyRegistered); only then is the session stored.
class AuthController final : public QObject {
    Q_OBJECT

public:
    using State = AsyncValue<std::optional<AuthUser>>;

    AuthController(AuthRepository& repository, UserRepository& users, UserController& profile,
                   QObject* parent = nullptr);
    ~AuthController() override;

    const State& state() const noexcept { return m_state; }
    // The user of a data state, or the one a loading or error state carried over.
    std::optional<AuthUser> currentUser() const;
    // The current user's uid, or "" when nobody is signed in: the key of the account's data.
    QString accountId() const;

    // Puts a refreshed record of the signed-in user in place, with no other effect.
    void updateUser(AuthUser user);

    // Email and password sign-in. Never throws: the outcome is the state (data with the user, or
    // error with the sentence to show).
    Task<void> signIn(QString email, QString password);

    // Sign-in with Google or Apple in the system browser. The state is not set to loading: it
    // keeps its value while the browser is out (the login screen stays usable, and a second
    // click starts a new attempt that replaces the waiting one). Ends in data with the user,
    // data without a user when the service refused the account (the browser page said so), or
    // error. Either way the main window is brought back afterwards. Never throws.
    Task<void> signInWithGoogle();
    Task<void> signInWithApple();

    // The browser flows and how to bring the main window back once one ends; the container
    // installs them. Without flows the browser sign-ins end in an error.
    void setBrowserSignIn(BrowserSignIn* flows, std::function<void()> bringWindowBack) {
        m_browserSignIn = flows;
        m_bringWindowBack = std::move(bringWindowBack);
    }

    // The registration check every new sign-in passes before its session is stored: makes `user`
    // current (so the profile call carries its token), reads the profile and keeps it. When the
    // service does not know the account, or the call fails, the stored session is cleared and
    // this throws AuthError; the state is left for the caller to set. Browser sign-in runs it
    // before it answers the browser.
    Task<void> verifyRegistered(AuthUser user);

    // What must happen to the account's local data before the session goes (the workspace's
    // tabs and their rows and thumbnails); the container installs it. A failure ends sign-out.
    using SignOutCleanup = std::function<Task<void>()>;
    void setSignOutCleanup(SignOutCleanup cleanup) { m_signOutCleanup = std::move(cleanup); }

    // Runs the clean-up, clears the stored session (the whole preferences store) and the
    // profile, and then makes the state data without a user. A failing step ends it there and
    // reaches the caller; the state keeps the signed-in user.
    Task<void> signOut();

signals:
    void stateChanged();

private:
    Task<void> _restore();
    enum class Provider { google, apple };
    Task<void> _browserSignIn(Provider provider);
    void setState(State next);

    AuthRepository& m_repository;
    UserRepository& m_users;
    UserController& m_profile;
    SignOutCleanup m_signOutCleanup;
    BrowserSignIn* m_browserSignIn = nullptr;
    std::function<void()> m_bringWindowBack;
    // Counts sign-in attempts: only the latest one may set the final state, so a browser
    // attempt that ends late cannot undo a sign-in (or sign-out) that came after it.
    quint64 m_attempts = 0;
    State m_state = State::loading();
    // Counts replacements, so that an operation that waited can tell it was overtaken.
    quint64 m_generation = 0;
    Lifetime m_lifetime;
};

} // namespace zorvek
