/*
 * Keeps the signed-in user as one state that is replaced whole, and sends every sign-in path
 * through it. The constructor starts _restore, which reads the stored session one event-loop turn
 * later. It gives up if the controller is gone, or if any setState ran in between, which it sees
 * as a change in m_generation. Password and browser sign-ins both pass verifyRegistered before
 * persistSession stores the record. m_attempts lets only the newest attempt set the final state.
 * setState is the only writer of m_state: it carries the previous state over, counts the
 * replacement and announces it.
 */
#include "features/auth/controller/auth_controller.h"

#include "core/async/timer_awaiter.h"
#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "features/auth/data/account_not_registered_exception.h"
#include "features/auth/data/auth_error.h"
#include "features/auth/data/auth_messages.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/browser_sign_in.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"

#include <exception>
#include <utility>

namespace zorvek {

AuthController::AuthController(AuthRepository& repository, UserRepository& users,
                               UserController& profile, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_users(users)
    , m_profile(profile) {
    _restore();
}

AuthController::~AuthController() = default;

std::optional<AuthUser> AuthController::currentUser() const {
    const std::optional<AuthUser>* user = m_state.value();
    // value() gives a pointer, which is null when the state holds no user of its own and none was
    // carried over; that case reads as nobody signed in.
    return user ? *user : std::nullopt;
}

QString AuthController::accountId() const {
    const std::optional<AuthUser> user = currentUser();
    // The empty string means "no account", so account-keyed data never mixes with a real uid.
    return user ? user->uid : QString();
}

void AuthController::updateUser(AuthUser user) {
    // Going through setState advances m_generation, so a _restore still waiting for its turn sees
    // that it was overtaken and gives up.
    setState(State::data(std::move(user)));
}

Task<void> AuthController::_restore() {
    const auto life = m_lifetime.flag();
    // Any setState after this point changes m_generation, even the loading state of a sign-in or
    // an updateUser after a token refresh.
    const quint64 generation = m_generation;
    co_await yieldToEventLoop();
    if (life->disposed())
        co_return;
    // A sign-in or refresh that came first has the newer word.
    if (m_generation != generation)
        co_return;
    std::optional<AuthUser> restored;
    try {
        // A throw while reading the store ends restore in the error state, and the profile is
        // never fetched.
        restored = m_repository.restoreSession();
    } catch (...) {
        Log{u"AuthController"}.info(QStringLiteral("Session restore failed"));
        setState(State::error(std::current_exception()));
        co_return;
    }
    if (restored) {
        // The tokens are registered with the redactor before the log line below, or anything
        // later, can print them.
        registerSecret(restored->idToken);
        registerSecret(restored->refreshToken);
    }
    // Start-up checks and support read this line to know the window got past the session gate.
    Log{u"AuthController"}.info(restored ? QStringLiteral("Session restored")
                                         : QStringLiteral("Session restored: nobody signed in"));
    // std::nullopt gives data without a user, the signed-out state; either way this is the first
    // state that is not loading.
    setState(State::data(restored));
    // The profile call is the first gateway call; the user is current by now, so it carries
    // the credentials (refreshed first if they are about to expire).
    if (restored)
        m_profile.fetch().detach();
}

Task<void> AuthController::signIn(QString email, QString password) {
    const auto life = m_lifetime.flag();
    // Advancing m_attempts makes any browser attempt still waiting stale, so it cannot overwrite
    // what this sign-in ends with.
    ++m_attempts;
    setState(State::loading());
    try {
        const AuthUser user = co_await m_repository.signIn(std::move(email), std::move(password));
        if (life->disposed())
            co_return;
        // verifyRegistered sets data(user) itself and clears the session on refusal; the session
        // is stored only after it returns.
        co_await verifyRegistered(user);
        if (life->disposed())
            co_return;
        m_repository.persistSession(user);
        setState(State::data(user));
    } catch (...) {
        if (!life->disposed())
            setState(State::error(std::current_exception()));
    }
}

Task<void> AuthController::signInWithGoogle() {
    return _browserSignIn(Provider::google);
}

Task<void> AuthController::signInWithApple() {
    return _browserSignIn(Provider::apple);
}

Task<void> AuthController::_browserSignIn(Provider provider) {
    const auto life = m_lifetime.flag();
    // latest() stays true only while no later signIn, browser attempt or signOut has advanced
    // m_attempts.
    const quint64 attempt = ++m_attempts;
    const auto latest = [&] { return !life->disposed() && attempt == m_attempts; };
    try {
        if (!m_browserSignIn)
            throw AuthError(QString(authMessages::somethingWentWrong).toStdString());
        // The check runs while the browser waits for its page; it must not outlive this
        // controller.
        BrowserSignIn::RegistrationCheck verify = [this, life](AuthUser user) -> Task<void> {
            // The browser can run the check after the controller is gone; throwing here gives the
            // flow a failure instead of a call through a dangling this.
            if (life->disposed())
                throw AuthError(QString(authMessages::somethingWentWrong).toStdString());
            return verifyRegistered(std::move(user));
        };
        Task<AuthUser> flow = provider == Provider::google
                                  ? m_browserSignIn->signInWithGoogle(std::move(verify))
                                  : m_browserSignIn->signInWithApple(std::move(verify));
        const AuthUser user = co_await std::move(flow);
        // A stale attempt neither stores its session nor sets the state; the newer attempt owns
        // both.
        if (!latest())
            co_return;
        m_repository.persistSession(user);
        setState(State::data(user));
    } catch (const SignInSuperseded&) {
        // A superseded attempt also returns before the window is brought back.
        co_return;
    } catch (const AccountNotRegisteredException&) {
        if (latest())
            setState(State::data(std::nullopt));
    } catch (...) {
        if (latest())
            setState(State::error(std::current_exception()));
    }
    // Every other ending reaches here, stale attempts and the missing-flows error included, so the
    // window comes back unless the controller is gone.
    if (life->disposed())
        co_return;
    if (m_bringWindowBack)
        m_bringWindowBack();
}

Task<void> AuthController::verifyRegistered(AuthUser user) {
    const auto life = m_lifetime.flag();
    // The user becomes current first, so the request hook attaches this user's token to getUser.
    setState(State::data(user));
    const ApiResponse<UserModel> response = co_await m_users.getUser();
    // A throw, not a plain return, because callers await a verdict and must not store the session.
    if (life->disposed())
        throw AuthError(QString(authMessages::somethingWentWrong).toStdString());
    // A success without data falls through and counts as an unknown account.
    if (response.isSuccess() && response.data) {
        m_profile.setUser(*response.data);
        co_return;
    }
    // If clearing the store throws SessionStoreError, that error reaches the caller instead of the
    // AuthError below.
    m_repository.clearSession();
    // For example, the message "User Not Found" lowercases to a match and gives notRegistered,
    // while a failure with no message gives somethingWentWrong.
    const bool unknownAccount =
        response.isSuccess() ||
        response.errorMessage.value_or(QString()).toLower().contains(u"user not found");
    throw AuthError(
        QString(unknownAccount ? authMessages::notRegistered : authMessages::somethingWentWrong)
            .toStdString());
}

Task<void> AuthController::signOut() {
    const auto life = m_lifetime.flag();
    if (m_signOutCleanup) {
        // The clean-up runs while the session still exists; if it throws, the exception leaves
        // signOut and the state keeps the signed-in user.
        auto cleanup = m_signOutCleanup();
        co_await std::move(cleanup);
        if (life->disposed())
            co_return;
    }
    m_repository.clearSession();
    m_profile.clear();
    // This stops a browser attempt that is still waiting from signing a user back in after
    // sign-out.
    ++m_attempts;
    setState(State::data(std::nullopt));
}

void AuthController::setState(State next) {
    // For example, a signIn that starts while restore is still loading replaces the state
    // silently.
    const bool announce = !(m_state.isLoading() && next.isLoading());
    // withPrevious lets a loading or error state keep the user it replaced, which is what
    // currentUser reads.
    m_state = next.withPrevious(m_state);
    // This counts every replacement, announced or not, since a waiting _restore must see silent
    // ones too.
    ++m_generation;
    if (announce)
        emit stateChanged();
}

} // namespace zorvek
