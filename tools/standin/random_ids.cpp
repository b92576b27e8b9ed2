/*
 * Draws each byte separately from Qt's system generator, then encodes the bytes as lower-case hex
 * for 24-character object ids or as unpadded base64url for tokens.
 */
#include "random_ids.h"

#include <QRandomGenerator>

namespace zorvek::standin {

namespace {

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

} // namespace

QString newObjectId() {
    return QString::fromLatin1(randomBytes(12).toHex());
}

QByteArray randomToken(int bytes) {
    return randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding |
                                       QByteArray::OmitTrailingEquals);
}

} // namespace zorvek::standin
