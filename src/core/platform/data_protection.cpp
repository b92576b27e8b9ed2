/*
 * Holds what every protection scheme shares. It recognises values of the protected family and
 * keyring references, stores sealed bytes as prefix plus base64, and logs refusals without the
 * value. A scheme stores with wrap under its own prefix and reads back with unwrap, which checks
 * that prefix before decoding.
 */
#include "core/platform/data_protection.h"

#include "core/platform/platform_log.h"

namespace zorvek {

// "zvk1:" passes: five bytes, 'k', the digit 1, then ':'.
bool DataProtection::isProtected(const QByteArray& stored) {
    // "zv", one lower-case scheme letter, one or more digits, ':'.
    if (stored.size() < 5 || !stored.startsWith("zv"))
        return false;
    const char scheme = stored.at(2);
    if (scheme < 'a' || scheme > 'z')
        return false;
    qsizetype at = 3;
    while (at < stored.size() && stored.at(at) >= '0' && stored.at(at) <= '9')
        ++at;
    // At least one digit must precede ':', so "zvk:x" is refused.
    return at > 3 && at < stored.size() && stored.at(at) == ':';
}

bool DataProtection::isKeyringReference(const QByteArray& stored) {
    return stored.startsWith(keyringPrefix);
}

// By default there is nothing outside the value to remove.
void DataProtection::discard(const QByteArray& /*stored*/) {}

QByteArray DataProtection::wrap(QByteArrayView prefix, const QByteArray& sealed) {
    return prefix.toByteArray() + sealed.toBase64();
}

std::optional<QByteArray> DataProtection::unwrap(QByteArrayView prefix, const QByteArray& stored) {
    if (!stored.startsWith(prefix)) {
        // This tells another scheme's value apart from a clear one in the log.
        return refuse(isProtected(stored) ? "it was written by another protection scheme"
                                          : "it is not a protected value");
    }
    auto decoded = QByteArray::fromBase64Encoding(stored.sliced(prefix.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // An empty decoding counts as a refusal, so a bare prefix gives nothing.
    if (!decoded || decoded.decoded.isEmpty())
        return refuse("it is not valid base64");
    return std::move(decoded.decoded);
}

std::nullopt_t DataProtection::refuse(const char* why) {
    // Only the reason is logged, never the value.
    qCWarning(lcPlatform) << "Protected value rejected:" << why;
    return std::nullopt;
}

} // namespace zorvek
