#pragma once

#include <QReadWriteLock>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zorvek {

// Withholds credentials from a log line before it reaches any sink. It recognises secrets by
// shape (JWTs, bearer tokens), by the name they are stored under (JSON members, form fields,
// headers whose names mark a token, password or secret, at any depth and at any level of string
// escaping) and by value (secrets registered at start-up, raw or percent-encoded). Each value is
// replaced by "[withheld]" and its name stays visible, so a line still tells what happened.
//
// When a value's extent is unclear (an unterminated string, an unbalanced object) the rest of the
// line is withheld: losing a diagnostic is better than printing a token.
//
// Thread-safe: redact() runs on every logging thread, registerSecret() may run at any time.
class LogRedactor {
public:
    static constexpr QStringView withheld = u"[withheld]";
    // Shorter values would withhold ordinary words and numbers all over the log.
    static constexpr qsizetype minimumSecretLength = 4;

    LogRedactor();

    QString redact(const QString& line) const;

    // Withholds every later occurrence of `secret`. Returns false (and registers nothing) for a
    // value shorter than minimumSecretLength.
    bool registerSecret(const QString& secret);

private:
    struct Pattern {
        QRegularExpression regex;
        // The registered values alone, for what the line keeps visible (a member's name can hold
        // one); empty while nothing is registered.
        QRegularExpression secrets;
        int secretGroup = -1;
        int jwtGroup = -1;
        int bearerGroup = -1;
        int keyQuoteGroup = -1;
        int keyNameGroup = -1;
        int keyCloseQuoteGroup = -1;
        int separatorGroup = -1;
    };

    static Pattern buildPattern(const QStringList& secrets);
    Pattern currentPattern() const;

    mutable QReadWriteLock m_lock;
    QStringList m_secrets; // every registered value with its encoded forms
    Pattern m_pattern;
};

// The redactor that the message handler applies to every line of this process.
LogRedactor& processRedactor();

// Shorthands for processRedactor().
QString redact(const QString& line);
bool registerSecret(const QString& secret);

} // namespace zorvek
