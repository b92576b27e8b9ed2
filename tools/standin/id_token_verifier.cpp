/*
 * Checks a request's bearer token and its FirebaseUID header in a fixed order. It returns the
 * token's subject on success, or a Refusal that carries the message of the first check that
 * failed. Jwt::decode decodes the token without checking any signature. The claims are compared
 * against the project id given at construction and against the clock, which the caller can inject
 * so tests can pin the time.
 */
#include "id_token_verifier.h"

#include "jwt.h"

namespace zorvek::standin {

namespace {

// Wall-clock seconds since the epoch, used whenever the caller passes an empty Clock.
std::chrono::seconds systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

// Clocks of the emulator and the stand-in are the same machine's, but allow the Admin SDK's
// leeway for a token issued "now".
constexpr long long clockSkewSeconds = 5 * 60;

} // namespace

IdTokenVerifier::IdTokenVerifier(QString projectId, Clock clock)
    : m_projectId(std::move(projectId))
    , m_clock(clock ? std::move(clock) : Clock(systemNow)) {}

std::variant<QString, IdTokenVerifier::Refusal>
IdTokenVerifier::verify(const HttpRequest& request) const {
    const QByteArray authorization = request.header("Authorization").trimmed();
    if (authorization.isEmpty())
        return Refusal{QStringLiteral("Unauthorized: no bearer token was sent")};
    // 7 is the length of "Bearer ", so a header that is exactly "Bearer" plus a space is refused.
    // The prefix match is case-sensitive.
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7)
        return Refusal{QStringLiteral("Unauthorized: the Authorization header is not a bearer "
                                      "token")};
    const std::optional<Jwt> token = Jwt::decode(authorization.sliced(7).trimmed());
    if (!token)
        return Refusal{QStringLiteral("Firebase ID token is malformed")};

    const Json& claims = token->claims;
    const std::string issuer = "https://securetoken.google.com/" + m_projectId.toStdString();
    if (!claims.contains("iss") || claims["iss"] != issuer)
        return Refusal{QStringLiteral("Firebase ID token has incorrect \"iss\" (issuer) claim")};
    if (!claims.contains("aud") || claims["aud"] != m_projectId.toStdString())
        return Refusal{QStringLiteral("Firebase ID token has incorrect \"aud\" (audience) claim")};

    const long long now = m_clock().count();
    if (!claims.contains("exp") || !claims["exp"].is_number())
        return Refusal{QStringLiteral("Firebase ID token has no \"exp\" (expiry) claim")};
    // Expiry is exclusive: exp equal to now already counts as expired. Both sides are compared as
    // doubles, so integer and fractional exp values are both accepted.
    if (claims["exp"].get<double>() <= static_cast<double>(now))
        return Refusal{QStringLiteral("Firebase ID token has expired")};
    // iat is optional, but when present it must be a number at most five minutes ahead. With now
    // 1000, iat 1300 passes and 1301 is refused.
    if (claims.contains("iat") &&
        (!claims["iat"].is_number() ||
         claims["iat"].get<double>() > static_cast<double>(now + clockSkewSeconds)))
        return Refusal{QStringLiteral("Firebase ID token has an \"iat\" in the future")};

    // sub must be a non-empty string of at most 128 bytes, counted in its UTF-8 encoding, not in
    // characters.
    if (!claims.contains("sub") || !claims["sub"].is_string() ||
        claims["sub"].get<std::string>().empty() || claims["sub"].get<std::string>().size() > 128)
        return Refusal{QStringLiteral("Firebase ID token has no valid \"sub\" (subject) claim")};
    const QString subject = QString::fromStdString(claims["sub"].get<std::string>());

    const QString firebaseUid = QString::fromUtf8(request.header("FirebaseUID")).trimmed();
    if (firebaseUid.isEmpty())
        return Refusal{QStringLiteral("Unauthorized: no FirebaseUID header was sent")};
    // The trimmed header must equal the subject exactly, so a difference in letter case is
    // refused.
    if (firebaseUid != subject)
        return Refusal{QStringLiteral("Unauthorized: FirebaseUID does not match the ID token")};
    return subject;
}

} // namespace zorvek::standin
