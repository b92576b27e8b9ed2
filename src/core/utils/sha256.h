#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace zorvek {

// The SHA-256 digest of `data`, 32 bytes. An upload hashes every body it sends (megabytes per
// request), so this uses the processor's SHA instructions where it has them, several times faster
// than portable code; elsewhere libsodium's portable implementation. Any thread.
QByteArray sha256(QByteArrayView data);

// Whether sha256() runs on the processor's SHA instructions on this machine.
bool sha256UsesShaInstructions();

} // namespace zorvek
