#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace zorvek::test {

// What one run of the command line printed and how it ended.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;

    // Standard output as the JSON document it must be (an object or an array).
    QJsonValue json() const {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    QJsonArray jsonArray() const { return json().toArray(); }

    std::string describe() const {
        return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
            .arg(exitCode)
            .arg(out, err)
            .toStdString();
    }
};

} // namespace zorvek::test
