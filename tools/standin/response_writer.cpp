/*
 * Writes an HttpResponse to a socket by hand: the status line, the headers, then the body either
 * in one write or in chunks separated by timed delays. Afterwards it closes the connection when
 * the caller asked for that or when the body is close-delimited.
 */
#include "response_writer.h"

#include "core/async/timer_awaiter.h"

namespace zorvek::standin {

Task<void> writeResponse(QPointer<QTcpSocket> socket, HttpResponse response, bool closeAfter,
                         BodyPacing pacing) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    const bool close = closeAfter || response.closeDelimited;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A close-delimited body carries no Content-Length; the client can only tell where it ends
    // from the disconnect.
    if (!response.closeDelimited)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";

    if (pacing.chunkBytes <= 0) {
        socket->write(head + response.body);
    } else {
        socket->write(head);
        socket->flush();
        // With chunkBytes 4 and a 10-byte body, the writes are 4, 4 and 2 bytes, each one after a
        // pause of intervalMs.
        for (qsizetype offset = 0; offset < response.body.size(); offset += pacing.chunkBytes) {
            co_await delay(pacing.intervalMs);
            // The QPointer becomes null if the socket is destroyed during the pause, so it is
            // checked again before each write.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                co_return;
            socket->write(response.body.sliced(
                offset, std::min<qsizetype>(pacing.chunkBytes, response.body.size() - offset)));
            socket->flush();
        }
    }
    if (close)
        socket->disconnectFromHost(); // sends what is buffered first
}

} // namespace zorvek::standin
