#pragma once

#include "core/config/settings.h"
#include "core/constants/api_constants.h"
#include "core/network/api_service.h"
#include "core/network/clock.h"
#include "core/network/http_client.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/controller/auth_request_hook.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/browser_sign_in.h"
#include "features/events/data/events_sections_repository.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"

#include <chrono>
#include <memory>

namespace zorvek::test {

// The sign-in part of the object graph and the gateway client, wired as the program's container
// wires them, on the given addresses. `clock` is the test's to replace: every expiry decision
// (the repository's and the request hook's) reads it at the moment it is made.
class AuthGraph {
public:
    AuthGraph(PreferencesStore& store, DataProtection& protection, Settings::Firebase firebase,
              const ApiConstants& constants, HttpTimeouts gatewayTimeouts = serviceTimeouts(),
              HttpTimeouts signInTimeouts = serviceTimeouts())
        : repository(
              store, protection, std::move(firebase), [this] { return clock(); }, signInTimeouts)
        , client(gatewayTimeouts)
        , users(api, constants)
        , albums(api, constants) {
        client.setRequestHook([this](HttpRequest& request) {
            return authorizeRequest(
                *controller, repository, [this] { return clock(); }, request);
        });
    }

    // Makes the controller, which starts restoring the stored session.
    AuthController& makeController() {
        controller = std::make_unique<AuthController>(repository, users, profile);
        if (browserSignIn)
            controller->setBrowserSignIn(browserSignIn.get(), [this] { ++windowBroughtBack; });
        return *controller;
    }

    // The Google and Apple flows in `browser`, given to the controller (made or to be made).
    BrowserSignIn& makeBrowserSignIn(Browser& browser, BrowserSignIn::Options options) {
        browserSignIn = std::make_unique<BrowserSignIn>(repository, browser, std::move(options));
        if (controller)
            controller->setBrowserSignIn(browserSignIn.get(), [this] { ++windowBroughtBack; });
        return *browserSignIn;
    }

    Clock clock = systemClock();
    AuthRepository repository;
    HttpClient client;
    ApiService api{client};
    UserRepository users;
    UserController profile{users};
    EventsSectionsRepository albums;
    std::unique_ptr<BrowserSignIn> browserSignIn;
    std::unique_ptr<AuthController> controller;
    // How often a browser sign-in brought the main window back.
    int windowBroughtBack = 0;
};

} // namespace zorvek::test
