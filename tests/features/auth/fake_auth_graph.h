#pragma once

#include "support/auth_graph.h"
#include "support/fake_http_server.h"

#include <QDateTime>

namespace zorvek::test {

// Fake servers in Firebase Authentication's place and in the gateway's, made before the graph
// that uses their addresses.
struct FakeServers {
    FakeHttpServer firebase;
    FakeHttpServer gateway;
};

// The sign-in graph against the two fakes, on a clock that stands still at `now`.
class FakeAuthGraph : public FakeServers, public AuthGraph {
public:
    FakeAuthGraph(PreferencesStore& store, DataProtection& protection,
                  HttpTimeouts signInTimeouts = serviceTimeouts(),
                  HttpTimeouts gatewayTimeouts = serviceTimeouts())
        : AuthGraph(store, protection,
                    Settings::Firebase{
                        .apiKey = QStringLiteral("test-api-key"),
                        .identityToolkitBaseUrl = firebase.url(QStringLiteral("/identitytoolkit")),
                        .secureTokenBaseUrl = firebase.url(QStringLiteral("/securetoken")),
                    },
                    ApiConstants(gateway.baseUrl(), QUrl(QStringLiteral("http://relay/callback"))),
                    gatewayTimeouts, signInTimeouts) {
        clock = [this] { return now; };
    }

    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);
};

} // namespace zorvek::test
