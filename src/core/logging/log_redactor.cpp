#include "core/logging/log_redactor.h"

#include <QUrl>

#include <algorithm>

namespace zorvek {

namespace {

using namespace Qt::StringLiterals;

// Names that mark a credential: anything holding "password" or "secret", anything ending in
// "token" or "signature" (idToken, refresh_token, oauthIdToken, X-Amz-Security-Token,
// auth_refresh_token, ...), PKCE verifiers, one-time codes and the headers that carry
// credentials. The look-behind makes a name start at a word boundary, so "errorcode" is no
// "code" and a long base64 run is tried once, not at every character.
constexpr QStringView keyPattern =
    uR"re((?<![A-Za-z0-9_\-\\])(?<kq>\\*")?)re"
    uR"re((?<kname>[A-Za-z0-9_\-]*(?:password|passwd|secret)[A-Za-z0-9_\-]*)re"
    uR"re(|[A-Za-z0-9_\-]*(?:token|signature)|code_?verifier|oobcode|code)re"
    uR"re(|(?:proxy-)?authorization|set-cookie|cookie))re"
    uR"re((?![A-Za-z0-9_\-])(?<kclose>\\*")?[ \t]*(?<sep>[:=]|%3[ad])[ \t]*)re";

// Three base64url segments, the first a JSON header: the signature segment may be empty
// (unsigned tokens of the local stack).
constexpr QStringView jwtPattern =
    uR"re((?<jwt>(?-i:eyJ)[A-Za-z0-9_\-]{5,}\.[A-Za-z0-9_\-]{2,}\.[A-Za-z0-9_\-]*))re";

constexpr QStringView bearerPattern = uR"re((?<bearer>\bbearer[ \t]+)[A-Za-z0-9\-._~+/]+=*)re";

// Names so common in prose ("token: expired", "code: 400") that a bare "name:" is not taken
// as a credential; they count in JSON ("name":), in forms (name=) and in maps ({name: ...).
bool isGenericName(QStringView name) {
    return name.compare(u"token", Qt::CaseInsensitive) == 0 ||
           name.compare(u"password", Qt::CaseInsensitive) == 0 ||
           name.compare(u"passwd", Qt::CaseInsensitive) == 0 ||
           name.compare(u"secret", Qt::CaseInsensitive) == 0 ||
           name.compare(u"signature", Qt::CaseInsensitive) == 0;
}

bool isHeaderName(QStringView name) {
    return name.endsWith(u"authorization", Qt::CaseInsensitive) ||
           name.endsWith(u"cookie", Qt::CaseInsensitive);
}

bool isScalarStop(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c.isSpace())
        return true;
    switch (c.unicode()) {
    case u'&':
    case u',':
    case u';':
    case u'"':
    case u'\'':
    case u'}':
    case u']':
    case u')':
    case u'<':
    case u'>':
    case u'\\':
        return true;
    case u'%':
        // An encoded '&' or '"' ends a value inside an encoded form body.
        return text.sliced(at).startsWith(u"%26") || text.sliced(at).startsWith(u"%22");
    default:
        return false;
    }
}

qsizetype backslashRunBefore(QStringView text, qsizetype at, qsizetype floor) {
    qsizetype run = 0;
    while (at - run - 1 >= floor && text[at - run - 1] == u'\\')
        ++run;
    return run;
}

// The end of a quoted value whose opening quote at `quote` is preceded by `level` backslashes
// (0 for plain JSON, 1 for JSON shown inside a JSON string, ...). A quote closes it when the
// backslashes before it encode exactly one quote of that level. Returns -1 when unterminated.
qsizetype quotedValueEnd(QStringView text, qsizetype quote, qsizetype level) {
    const qsizetype period = qsizetype{2} << level;
    const qsizetype closing = (qsizetype{1} << level) - 1;
    const QChar mark = text[quote];
    for (qsizetype i = quote + 1; i < text.size(); ++i) {
        if (text[i] != mark)
            continue;
        if (mark == u'\'' || backslashRunBefore(text, i, quote + 1) % period == closing)
            return i + 1;
    }
    return -1;
}

// The end of an object or array value; -1 when it is not closed on this line.
qsizetype nestedValueEnd(QStringView text, qsizetype open) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' && backslashRunBefore(text, i, open) % 2 == 0) {
            inString = !inString;
        } else if (!inString && (c == u'{' || c == u'[')) {
            ++depth;
        } else if (!inString && (c == u'}' || c == u']')) {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

QString surrounded(QStringView text, QStringView quote) {
    QString result;
    result.reserve(text.size() + 2 * quote.size());
    result.append(quote).append(text).append(quote);
    return result;
}

QStringList encodedForms(const QString& secret) {
    QStringList forms{secret};
    const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    QString lowerHex = percent; // some encoders write %2f where others write %2F
    for (qsizetype i = 0; i + 2 < lowerHex.size(); ++i) {
        if (lowerHex[i] == u'%') {
            lowerHex[i + 1] = lowerHex[i + 1].toLower();
            lowerHex[i + 2] = lowerHex[i + 2].toLower();
        }
    }
    forms << percent << lowerHex;
    QString json = secret;
    json.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
    forms << json << QString(json).replace(u"/"_s, u"\\/"_s);
    return forms;
}

} // namespace

LogRedactor::LogRedactor()
    : m_pattern(buildPattern({})) {}

LogRedactor::Pattern LogRedactor::buildPattern(const QStringList& secrets) {
    QStringList alternatives;
    Pattern pattern;
    if (!secrets.isEmpty()) {
        QStringList escaped;
        escaped.reserve(secrets.size());
        for (const QString& secret : secrets)
            escaped << QRegularExpression::escape(secret);
        const QString anySecret = escaped.join(u'|');
        alternatives << u"(?<secret>(?-i:"_s + anySecret + u"))"_s;
        pattern.secrets = QRegularExpression(anySecret);
        pattern.secrets.optimize();
    }
    alternatives << keyPattern.toString() << jwtPattern.toString() << bearerPattern.toString();

    pattern.regex =
        QRegularExpression(alternatives.join(u'|'), QRegularExpression::CaseInsensitiveOption);
    // Compiles now, so the matching threads only ever read the compiled program.
    pattern.regex.optimize();
    Q_ASSERT(pattern.regex.isValid());
    const QStringList names = pattern.regex.namedCaptureGroups();
    const auto index = [&](QStringView name) { return static_cast<int>(names.indexOf(name)); };
    pattern.secretGroup = index(u"secret");
    pattern.jwtGroup = index(u"jwt");
    pattern.bearerGroup = index(u"bearer");
    pattern.keyQuoteGroup = index(u"kq");
    pattern.keyNameGroup = index(u"kname");
    pattern.keyCloseQuoteGroup = index(u"kclose");
    pattern.separatorGroup = index(u"sep");
    return pattern;
}

LogRedactor::Pattern LogRedactor::currentPattern() const {
    QReadLocker locker(&m_lock);
    return m_pattern;
}

bool LogRedactor::registerSecret(const QString& secret) {
    if (secret.size() < minimumSecretLength)
        return false;
    QWriteLocker locker(&m_lock);
    if (m_secrets.contains(secret))
        return true;
    m_secrets << encodedForms(secret);
    m_secrets.removeDuplicates();
    // Longest first, so a secret that contains another is withheld whole.
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    m_pattern = buildPattern(m_secrets);
    return true;
}

QString LogRedactor::redact(const QString& input) const {
    const Pattern pattern = currentPattern();
    // The matcher refuses malformed UTF-16 (a lone surrogate) outright, which would let such a
    // line through unread; repair it first. Valid lines are checked here once, not per match.
    const QString line = input.isValidUtf16() ? input : QString::fromUtf8(input.toUtf8());
    const QStringView text(line);
    QString out;
    qsizetype copied = 0; // text before this index is already in `out`
    qsizetype from = 0;
    bool nameKept = false;

    const auto replaceSpan = [&](qsizetype start, qsizetype end, QStringView replacement) {
        if (out.isNull())
            out.reserve(line.size());
        out.append(text.sliced(copied, start - copied));
        out.append(replacement);
        copied = end;
    };

    while (from < text.size()) {
        const QRegularExpressionMatch m =
            pattern.regex.match(line, from, QRegularExpression::NormalMatch,
                                QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart(0);
        const qsizetype end = m.capturedEnd(0);
        from = std::max(end, start + 1);

        if (m.capturedStart(pattern.secretGroup) >= 0 || m.capturedStart(pattern.jwtGroup) >= 0) {
            replaceSpan(start, end, withheld);
            continue;
        }
        if (m.capturedStart(pattern.bearerGroup) >= 0) {
            const qsizetype valueStart = m.capturedEnd(pattern.bearerGroup);
            replaceSpan(valueStart, end, withheld);
            continue;
        }

        // A named value: decide whether the name counts here, then find where the value ends.
        // The name stays visible either way, and a registered value inside it escaped this match.
        nameKept = true;
        const QStringView name = m.capturedView(pattern.keyNameGroup);
        const QStringView openQuote = m.capturedView(pattern.keyQuoteGroup);
        const bool quotedName =
            !openQuote.isEmpty() && m.capturedLength(pattern.keyCloseQuoteGroup) > 0;
        const bool assigned =
            !m.capturedView(pattern.separatorGroup).startsWith(u':') &&
            !m.capturedView(pattern.separatorGroup).endsWith(u'a', Qt::CaseInsensitive);
        if (name.compare(u"code", Qt::CaseInsensitive) == 0 && (quotedName || !assigned))
            continue;
        // "WEAK_PASSWORD : Password should be..." is prose; "idToken: eyJ..." is a value.
        const bool spacedColon =
            m.capturedStart(pattern.separatorGroup) !=
            m.capturedEnd(pattern.keyNameGroup) + m.capturedLength(pattern.keyCloseQuoteGroup);
        if (!quotedName && !assigned && spacedColon)
            continue;
        if (isGenericName(name) && !quotedName && !assigned) {
            qsizetype before = start - 1;
            while (before >= 0 && text[before].isSpace())
                --before;
            if (before < 0 || (text[before] != u'{' && text[before] != u','))
                continue;
        }

        const qsizetype valueStart = end;
        if (valueStart >= text.size())
            break;
        const QString quote = quotedName ? openQuote.toString() : QString();
        const QString wrapped = surrounded(withheld, quote);

        qsizetype backslashes = 0;
        while (valueStart + backslashes < text.size() && text[valueStart + backslashes] == u'\\')
            ++backslashes;
        const qsizetype first = valueStart + backslashes;
        qsizetype valueEnd = -1;
        QString replacement;
        if (first < text.size() && (text[first] == u'"' || text[first] == u'\'')) {
            const QString valueQuote = text.sliced(valueStart, backslashes + 1).toString();
            replacement = surrounded(withheld, valueQuote);
            valueEnd = quotedValueEnd(text, first, std::min<qsizetype>(backslashes, 8));
        } else if (backslashes == 0 && first < text.size() &&
                   (text[first] == u'{' || text[first] == u'[')) {
            replacement = wrapped;
            valueEnd = nestedValueEnd(text, first);
        } else if (!quotedName && isHeaderName(name)) {
            replacement = withheld.toString();
            valueEnd = valueStart;
            while (valueEnd < text.size() && text[valueEnd] != u'\n' && text[valueEnd] != u'\r')
                ++valueEnd;
        } else {
            valueEnd = valueStart;
            while (valueEnd < text.size() && !isScalarStop(text, valueEnd))
                ++valueEnd;
            const QStringView value = text.sliced(valueStart, valueEnd - valueStart);
            if (value.isEmpty() || value == u"true" || value == u"false" || value == u"null")
                continue;
            replacement = wrapped;
        }
        if (valueEnd < 0) {
            // Unterminated: nothing after the name can be trusted to be harmless.
            replaceSpan(valueStart, text.size(), withheld);
            break;
        }
        replaceSpan(valueStart, valueEnd, replacement);
        from = valueEnd;
    }

    QString result = line;
    if (!out.isNull()) {
        out.append(text.sliced(copied));
        result = std::move(out);
    }
    // A registered value inside a name that stays visible is withheld too. Elsewhere the main
    // pattern has found every one already, so most lines skip this pass.
    if (nameKept && !pattern.secrets.pattern().isEmpty())
        result.replace(pattern.secrets, withheld.toString());
    return result;
}

LogRedactor& processRedactor() {
    // Never destroyed: Qt may still log while static objects are torn down at exit.
    static LogRedactor* const redactor = new LogRedactor;
    return *redactor;
}

QString redact(const QString& line) {
    return processRedactor().redact(line);
}

bool registerSecret(const QString& secret) {
    return processRedactor().registerSecret(secret);
}

} // namespace zorvek
