/*
 * Finds the local stack's config file, taken from ZORVEK_LOCAL_STACK_CONFIG or else the path under
 * the source tree. It returns the file's top-level JSON object. A file that cannot be opened or
 * does not parse to an object fills *error and gives nullopt.
 */
#include "support/local_stack.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace zorvek::test {

std::optional<LocalStack> findLocalStack(QString* error) {
    QString path = qEnvironmentVariable("ZORVEK_LOCAL_STACK_CONFIG");
    if (path.isEmpty())
        path = QStringLiteral(ZORVEK_SOURCE_DIR "/config/local-stack.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The local stack is not running (%1 is missing); start it with "
                                "scripts/stack up")
                     .arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON whose top level is not an object, such as an array, is also rejected; in that
    // case errorString() reports no parse error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    return LocalStack{.configPath = path, .config = document.object()};
}

} // namespace zorvek::test
