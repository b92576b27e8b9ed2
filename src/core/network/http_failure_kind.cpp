/*
 * Maps transport outcomes to HttpFailureKind and names each kind for log lines. failureKindOf
 * classifies a Qt reply error, isNetworkFailure groups the kinds put on the network rather than
 * the request, and failureKindName gives the text used when a failure is logged or turned into an
 * HttpError message.
 */
#include "core/network/http_failure_kind.h"

namespace zorvek {

// The unknown case breaks out to the final return, and so does any value outside the listed
// enumerators, so a name is returned in every case.
QString failureKindName(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("send timeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receive timeout");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connection error");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("bad certificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("bad response");
    case HttpFailureKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// badCertificate, badResponse, cancelled and unknown return false: a refused certificate, a
// failing status or a cancelled call does not count as the network being at fault.
bool isNetworkFailure(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionTimeout || kind == HttpFailureKind::sendTimeout ||
           kind == HttpFailureKind::receiveTimeout || kind == HttpFailureKind::connectionError;
}

// Any Qt error not listed here, such as a content or protocol error, maps to unknown.
HttpFailureKind failureKindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    // Qt wanted to send the request again because its connection closed before any answer, and
    // the body refused (see SingleSendBody): the connection was lost.
    case QNetworkReply::ContentReSendError:
        return HttpFailureKind::connectionError;
    // Qt's own socket time-outs run out while connecting; the receive time-out is ours.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailureKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::badCertificate;
    // abort() on a reply also ends in OperationCanceledError, which is why HttpClient::send
    // consults its own deadline's expired kind first and uses this mapping only when no deadline
    // ran out.
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancelled;
    default:
        return HttpFailureKind::unknown;
    }
}

} // namespace zorvek
