#pragma once

#include <QByteArray>
#include <QIODevice>

namespace zorvek {

// A request body that Qt Network reads once. When a connection closes before any answer, Qt
// sends the request again on a new connection by itself, POSTs included, after rewinding the
// body; this body refuses the rewind, so such a request fails with
// QNetworkReply::ContentReSendError instead of reaching the server a second time. For requests
// that must not be repeated behind the caller's back (a POST that registers or creates
// something); the caller decides what a failure means.
class SingleSendBody final : public QIODevice {
public:
    explicit SingleSendBody(QByteArray bytes, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_bytes;
};

} // namespace zorvek
