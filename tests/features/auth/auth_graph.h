#pragma once

#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/controller/auth_request_hook.h"
#include "features/auth/data/auth_repository.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"
#include "support/fake_http_server.h"

#include <QDateTime>

#include <memory>

namespace zorvek::test {

// The sign-in part of the object graph, wired as the container wires it, against two fake
// servers: one in Firebase Authentication's place, one in the gateway's. The clock is the test's
// to set.
class AuthGraph {
public:
    AuthGraph(PreferencesStore& store, DataProtection& protection)
        : repository(store, protection, firebaseSettings(), [this] { return now; }) {
        client.setRequestHook([this](HttpRequest& request) {
            return authorizeRequest(
                *controller, repository, [this] { return now; }, request);
        });
    }

    // Makes the controller, which starts restoring the stored session.
    AuthController& makeController() {
        controller = std::make_unique<AuthController>(repository, users, profile);
        return *controller;
    }

    Settings::Firebase firebaseSettings() const {
        return Settings::Firebase{
            .apiKey = QStringLiteral("test-api-key"),
            .identityToolkitBaseUrl = firebase.url(QStringLiteral("/identitytoolkit")),
            .secureTokenBaseUrl = firebase.url(QStringLiteral("/securetoken")),
        };
    }

    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);
    FakeHttpServer firebase;
    FakeHttpServer gateway;
    AuthRepository repository;
    HttpClient client;
    ApiService api{client};
    UserRepository users{
        api, ApiConstants(gateway.baseUrl(), QUrl(QStringLiteral("http://r/callback")))};
    UserController profile{users};
    std::unique_ptr<AuthController> controller;
};

} // namespace zorvek::test
