#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace zorvek {

// Builds the diagnostic text form of a record: "Name(field: value, other: null)".
class RecordText {
public:
    explicit RecordText(QStringView recordName);

    RecordText& field(QStringView name, const QString& value);
    RecordText& field(QStringView name, const std::optional<QString>& value);
    RecordText& field(QStringView name, qint64 value);
    RecordText& field(QStringView name, std::optional<qint64> value);

    QString text() const { return m_text + QLatin1Char(')'); }

private:
    QString m_text;
    bool m_first = true;

    RecordText& append(QStringView name, QStringView value);
};

} // namespace zorvek
