/*
 * Serves a fixed byte array as a read-only device. QIODevice tracks pos(), and readData copies
 * from there, while reset() refuses every rewind.
 */
#include "core/network/single_send_body.h"

#include <algorithm>
#include <cstring>

namespace zorvek {

SingleSendBody::SingleSendBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes)) {
    // Opened at once, so Qt can start reading as soon as the body is handed over.
    open(QIODevice::ReadOnly);
}

qint64 SingleSendBody::readData(char* data, qint64 maxSize) {
    const qint64 from = pos();
    // At or past the end this gives 0; otherwise at most maxSize bytes.
    const qint64 count = std::clamp<qint64>(m_bytes.size() - from, 0, maxSize);
    if (count > 0)
        std::memcpy(data, m_bytes.constData() + from, static_cast<std::size_t>(count));
    return count;
}

qint64 SingleSendBody::writeData(const char*, qint64) {
    // -1 refuses every write.
    return -1;
}

} // namespace zorvek
