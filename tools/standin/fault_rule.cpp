/*
 * Turns admin fault requests into FaultRule values, writes them back as JSON for the admin state,
 * and decides which requests a rule catches. The kindNames table is the one mapping between Kind
 * values and their JSON names; parsing, output and the list of valid kinds in the error message
 * all use it. fromJson checks members in a fixed order and returns the first problem as a
 * sentence. It sets each kind's defaults before reading the members that override them.
 */
#include "fault_rule.h"

#include <QStringList>

#include <array>
#include <utility>

namespace zorvek::standin {

namespace {

// The order here is the order of names in the unknown-kind message.
constexpr std::array<std::pair<FaultRule::Kind, const char*>, 6> kindNames{{
    {FaultRule::Kind::delay, "delay"},
    {FaultRule::Kind::status, "status"},
    {FaultRule::Kind::drop, "drop"},
    {FaultRule::Kind::dropAfterHandling, "drop_after_handling"},
    {FaultRule::Kind::malformed, "malformed"},
    {FaultRule::Kind::slowBody, "slow_body"},
}};

QString unknownKind() {
    QStringList names;
    for (const auto& [value, name] : kindNames)
        names << QString::fromLatin1(name);
    return QStringLiteral("\"kind\" must be one of ") + names.join(QStringLiteral(", "));
}

const char* kindName(FaultRule::Kind kind) {
    for (const auto& [value, name] : kindNames) {
        if (value == kind)
            return name;
    }
    return "delay";
}

// Reads an optional non-negative integer member; false with *error set when it is of another
// type or out of range.
bool readCount(const Json& document, const char* name, int maximum, int* out, QString* error) {
    // An absent member leaves *out untouched, so the caller's default stands. A float such as 1.5
    // is refused, since only integer numbers pass.
    const auto it = document.find(name);
    if (it == document.end())
        return true;
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > maximum) {
        *error = QStringLiteral("\"%1\" must be an integer from 0 to %2")
                     .arg(QString::fromUtf8(name))
                     .arg(maximum);
        return false;
    }
    *out = static_cast<int>(it->get<long long>());
    return true;
}

} // namespace

bool FaultRule::matches(QByteArrayView requestMethod, QStringView requestPath) const {
    // An empty rule method catches every method. Otherwise the bytes must equal the request method
    // exactly, and fromJson stores rule methods upper-cased.
    if (!method.isEmpty() && method != requestMethod)
        return false;
    if (path.endsWith(u'*'))
        return requestPath.startsWith(QStringView(path).chopped(1));
    QStringView wanted(path);
    QStringView actual(requestPath);
    // "/callback" and "/callback/" are the same route, as they are to the router.
    if (actual.size() > 1 && actual.endsWith(u'/'))
        actual.chop(1);
    // A rule path of "/" stays "/", since only paths longer than one character lose a trailing
    // slash.
    if (wanted.size() > 1 && wanted.endsWith(u'/'))
        wanted.chop(1);
    return wanted == actual;
}

Json FaultRule::toJson() const {
    Json document = {{"id", id},
                     {"method", method.isEmpty() ? Json(nullptr) : Json(method.toStdString())},
                     {"path", path.toStdString()},
                     {"kind", kindName(kind)},
                     {"delayMs", delayMs}};
    // Only the members a kind uses are written, so a delay or drop rule shows no status, body or
    // chunk fields.
    if (kind == Kind::status || kind == Kind::malformed) {
        document["status"] = status;
        document["body"] = body.toStdString();
        document["contentType"] = contentType.toStdString();
    }
    if (kind == Kind::slowBody) {
        document["chunkBytes"] = chunkBytes;
        document["intervalMs"] = intervalMs;
    }
    // A null remaining means the rule keeps catching until it is removed or cleared.
    document["remaining"] = remaining ? Json(*remaining) : Json(nullptr);
    document["hits"] = hits;
    return document;
}

std::variant<FaultRule, QString> FaultRule::fromJson(const Json& document) {
    if (!document.is_object())
        return QStringLiteral("A fault is a JSON object");
    FaultRule rule;

    const auto path = document.find("path");
    if (path == document.end() || !path->is_string() || path->get<std::string>().empty() ||
        path->get<std::string>().front() != '/')
        return QStringLiteral("\"path\" must be a path starting with \"/\"");
    rule.path = QString::fromStdString(path->get<std::string>());

    // An absent or null method leaves the rule catching every method; "get" is stored as "GET".
    if (const auto method = document.find("method");
        method != document.end() && !method->is_null()) {
        if (!method->is_string())
            return QStringLiteral("\"method\" must be a text such as \"GET\"");
        rule.method = QByteArray::fromStdString(method->get<std::string>()).toUpper();
    }

    const auto kind = document.find("kind");
    if (kind == document.end() || !kind->is_string())
        return unknownKind();
    bool knownKind = false;
    // Names are compared exactly, so "Delay" is refused.
    for (const auto& [value, name] : kindNames) {
        if (kind->get<std::string>() == name) {
            rule.kind = value;
            knownKind = true;
        }
    }
    if (!knownKind)
        return unknownKind();

    QString error;
    constexpr int maxDelayMs = 10 * 60 * 1000;
    if (!readCount(document, "delayMs", maxDelayMs, &rule.delayMs, &error))
        return error;
    // For the other kinds delayMs is optional and stays 0 when absent; a delay rule without it is
    // refused.
    if (rule.kind == Kind::delay && !document.contains("delayMs"))
        return QStringLiteral("A delay needs \"delayMs\"");

    if (rule.kind == Kind::status || rule.kind == Kind::malformed) {
        // For a status rule the 0 default fails the check below, so the request must name a
        // status; malformed falls back to 200.
        rule.status = rule.kind == Kind::malformed ? 200 : 0;
        if (!readCount(document, "status", 599, &rule.status, &error))
            return error;
        if (rule.status < 100)
            return QStringLiteral("\"status\" must be an HTTP status from 100 to 599");
        rule.contentType = "application/json";
        if (const auto type = document.find("contentType"); type != document.end()) {
            if (!type->is_string())
                return QStringLiteral("\"contentType\" must be a text");
            rule.contentType = QByteArray::fromStdString(type->get<std::string>());
        }
        // A string body is sent as its text. Any other JSON, such as {"message": "down"}, is sent
        // as its compact serialization. A missing or null body is empty for a status rule.
        const auto body = document.find("body");
        if (body == document.end() || body->is_null()) {
            // Cut off in the middle of a member: no JSON parser accepts it.
            rule.body = rule.kind == Kind::malformed ? QByteArray(R"({"data": {"id": "trunc)")
                                                     : QByteArray();
        } else if (body->is_string()) {
            rule.body = QByteArray::fromStdString(body->get<std::string>());
        } else {
            rule.body = QByteArray::fromStdString(body->dump());
        }
    }

    if (rule.kind == Kind::slowBody) {
        // When absent, the chunk size is 16 bytes and the interval 100 ms. chunkBytes is capped at
        // 1 << 24 and must be at least 1.
        rule.chunkBytes = 16;
        rule.intervalMs = 100;
        if (!readCount(document, "chunkBytes", 1 << 24, &rule.chunkBytes, &error) ||
            !readCount(document, "intervalMs", maxDelayMs, &rule.intervalMs, &error))
            return error;
        if (rule.chunkBytes == 0)
            return QStringLiteral("\"chunkBytes\" must be at least 1");
    }

    // A null times is the same as leaving it out. 0 is refused, because such a rule would never
    // catch anything.
    if (const auto times = document.find("times"); times != document.end() && !times->is_null()) {
        int count = 0;
        if (!readCount(document, "times", 1'000'000, &count, &error))
            return error;
        if (count == 0)
            return QStringLiteral("\"times\" must be at least 1 (leave it out for no limit)");
        rule.remaining = count;
    }
    return rule;
}

} // namespace zorvek::standin
