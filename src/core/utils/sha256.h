#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace zorvek {

// The SHA-256 digest of `data`, 32 bytes. An upload hashes every body it sends (megabytes per
// request), so this is OpenSSL's, which uses the processor's SHA instructions where it has them
// (several times faster than Qt's portable code). Any thread.
QByteArray sha256(QByteArrayView data);

} // namespace zorvek
