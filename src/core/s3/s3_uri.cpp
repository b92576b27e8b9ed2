/*
 * Percent-encodes text one byte at a time over its UTF-8 form. Only unreserved ASCII, and slashes
 * if asked for, are kept as they are.
 */
#include "core/s3/s3_uri.h"

#include <QString>

namespace zorvek::s3 {

namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

} // namespace

QByteArray uriEncode(QStringView text, bool keepSlash) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            encoded.append(c);
            continue;
        }
        // The cast avoids a negative shift and index where char is signed. For example, the UTF-8
        // byte 0xC3 becomes %C3, from its high nibble C and low nibble 3.
        const auto byte = static_cast<unsigned char>(c);
        encoded.append('%');
        encoded.append(hex[byte >> 4]);
        encoded.append(hex[byte & 0x0F]);
    }
    return encoded;
}

} // namespace zorvek::s3
