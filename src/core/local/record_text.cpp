/*
 * Builds text such as "Tab(tabId: t1, albumName: null)" one field at a time. text() adds the
 * closing parenthesis to a copy, so it can be called at any point and fields can still be added
 * afterwards.
 */
#include "core/local/record_text.h"

namespace zorvek {

namespace {

const QString nullText = QStringLiteral("null");

} // namespace

RecordText::RecordText(QStringView recordName)
    : m_text(recordName.toString() + QLatin1Char('(')) {}

RecordText& RecordText::field(QStringView name, const QString& value) {
    return append(name, value);
}

RecordText& RecordText::field(QStringView name, const std::optional<QString>& value) {
    // An empty optional prints as the word null, so an absent value and the text "null" look
    // alike.
    return append(name, value ? QStringView(*value) : QStringView(nullText));
}

RecordText& RecordText::field(QStringView name, qint64 value) {
    return append(name, QString::number(value));
}

RecordText& RecordText::field(QStringView name, std::optional<qint64> value) {
    return append(name, value ? QString::number(*value) : nullText);
}

RecordText& RecordText::append(QStringView name, QStringView value) {
    // The separator goes only between fields, so a record with no fields reads "Name()".
    if (!m_first)
        m_text += QStringLiteral(", ");
    m_first = false;
    m_text += name;
    m_text += QStringLiteral(": ");
    m_text += value;
    return *this;
}

} // namespace zorvek
