#pragma once

#include "core/config/settings.h"
#include "core/platform/memory_preferences_store.h"
#include "core/platform/sodium_data_protection.h"
#include "support/auth_graph.h"
#include "support/local_stack.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zorvek::test {

// The sign-in graph on the running local stack, with preferences and a token key of its own.
// Start a test with
//     auto session = StackSession::open(&error);
//     ASSERT_TRUE(session) << error.toStdString();
class StackSession {
public:
    // Nothing when the stack is not running or its configuration does not load. The
    // controller is made and has finished restoring (nothing is stored yet).
    static std::unique_ptr<StackSession>
    open(QString* error, HttpTimeouts gatewayTimeouts = {.connect = std::chrono::seconds(10),
                                                         .receive = std::chrono::seconds(60)});

    // Signs the stack's demo account in through the controller; false when that fails.
    bool signInDemo();

    QString demoUid() const { return stack.stackValue(QStringLiteral("demo_uid")); }
    QString demoEmail() const { return stack.stackValue(QStringLiteral("demo_email")); }
    QString demoPassword() const { return stack.stackValue(QStringLiteral("demo_password")); }

    LocalStack stack;
    Settings settings;
    QTemporaryDir dir;
    MemoryPreferencesStore store;
    std::unique_ptr<SodiumDataProtection> protection;
    std::unique_ptr<AuthGraph> graph;

private:
    StackSession(LocalStack localStack, Settings loaded);
};

} // namespace zorvek::test
