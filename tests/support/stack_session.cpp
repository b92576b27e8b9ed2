/*
 * Opens a session against the running stack: it finds the stack, loads its config file as program
 * settings, builds the session and its AuthGraph, and then waits up to 5 s for the controller to
 * finish restoring. Any failure on the way fills *error and returns nullptr. The token key file
 * lives in the session's own directory.
 */
#include "support/stack_session.h"

#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"

#include <QTest>

namespace zorvek::test {

StackSession::StackSession(LocalStack localStack, Settings loaded)
    : stack(std::move(localStack))
    , settings(std::move(loaded))
    , protection(
          std::make_unique<SodiumDataProtection>(dir.filePath(QStringLiteral("token.key")))) {}

std::unique_ptr<StackSession> StackSession::open(QString* error, HttpTimeouts gatewayTimeouts) {
    std::optional<LocalStack> stack = findLocalStack(error);
    if (!stack)
        return nullptr;
    SettingsResult loaded = loadSettingsFile(stack->configPath);
    if (const auto* problem = std::get_if<ConfigError>(&loaded)) {
        *error = problem->message;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it and plain new is used.
    std::unique_ptr<StackSession> session(
        new StackSession(std::move(*stack), std::get<Settings>(std::move(loaded))));
    // The graph is created only after construction, because it needs references to the session's
    // own store, protection and settings.
    session->graph = std::make_unique<AuthGraph>(
        session->store, *session->protection, session->settings.firebase,
        ApiConstants(session->settings.service.gatewayBaseUrl, session->settings.service.relayUrl),
        gatewayTimeouts);
    AuthController& controller = session->graph->makeController();
    // Restoring runs asynchronously after makeController(), so the state is polled with the event
    // loop running until it stops loading.
    if (!QTest::qWaitFor([&] { return !controller.state().isLoading(); }, 5000)) {
        *error = QStringLiteral("The auth controller did not finish restoring");
        return nullptr;
    }
    return session;
}

bool StackSession::signInDemo() {
    syncWait(graph->controller->signIn(demoEmail(), demoPassword()), std::chrono::seconds(30));
    // Sign-in counts as successful only when the state holds data and there is a current user.
    return graph->controller->state().hasData() && graph->controller->currentUser().has_value();
}

} // namespace zorvek::test
