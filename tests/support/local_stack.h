#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zorvek::test {

// The running local stack as `scripts/stack up` describes it in config/local-stack.json (or in
// the file named by ZORVEK_LOCAL_STACK_CONFIG): the program's settings at the top level and the
// stack's own details (admin address and token, emulator project, bucket...) under "stack".
struct LocalStack {
    QString configPath;
    QJsonObject config;

    QString setting(const QString& key) const { return config.value(key).toString(); }
    QString stackValue(const QString& key) const {
        return config.value(QStringLiteral("stack")).toObject().value(key).toString();
    }
};

// Tests that talk to the stack start with
//     const auto stack = findLocalStack(&error);
//     ASSERT_TRUE(stack) << error.toStdString();
// so that a stack that is not running fails loudly instead of skipping.
std::optional<LocalStack> findLocalStack(QString* error);

} // namespace zorvek::test
