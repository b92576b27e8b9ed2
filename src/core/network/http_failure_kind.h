#pragma once

#include <QNetworkReply>
#include <QString>

namespace zorvek {

// Why an HTTP exchange ended without a usable answer. The first four mean the server could not be
// reached or did not answer in time; badResponse means it answered with a failing status.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    connectionError,
    badCertificate,
    badResponse,
    cancelled,
    unknown,
};

// "connection timeout", "receive timeout", "bad response", ... as written in log lines.
QString failureKindName(HttpFailureKind kind);

// True for the kinds that mean the network, not the request, is at fault.
bool isNetworkFailure(HttpFailureKind kind);

// The kind of a transport error that Qt reports for a reply without an HTTP status.
HttpFailureKind failureKindOf(QNetworkReply::NetworkError error);

} // namespace zorvek
