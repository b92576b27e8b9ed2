#pragma once

#include "core/config/settings.h"
#include "core/constants/api_constants.h"
#include "core/network/clock.h"
#include "core/platform/app_paths.h"
#include "core/platform/data_protection.h"
#include "core/platform/preferences_store.h"
#include "core/platform/window_service.h"

#include <QObject>
#include <QtQmlIntegration>

#include <memory>

class QWindow;

namespace zorvek {

class ApiService;
class AuthController;
class AuthRepository;
class EventsSectionsRepository;
class HttpClient;
class QtWindowService;
class UserController;
class UserRepository;

// The object graph of one run: owns every application-wide service and controller, each created
// on first use and kept until the container goes. There are no global instances; the program
// makes one container and hands it to the QML root, and a test makes its own, with fakes where
// it needs them (Overrides). UI thread only.
class AppContainer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's entry makes the container and hands it to the root.")

public:
    // Replacements for services that would otherwise be made from the paths.
    struct Overrides {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<DataProtection> dataProtection;
        std::unique_ptr<WindowService> windowService;
        // The wall clock that token expiry is judged by; the system clock when empty.
        Clock clock;
    };

    AppContainer(Settings settings, AppPaths paths, Overrides overrides = {},
                 QObject* parent = nullptr);
    ~AppContainer() override;

    const Settings& settings() const noexcept { return m_settings; }
    const AppPaths& paths() const noexcept { return m_paths; }

    PreferencesStore& preferences();
    DataProtection& dataProtection();
    WindowService& windowService();
    AuthRepository& authRepository();
    AuthController& authController();

    // The gateway: one shared client (connect 10 s, receive 60 s) whose request hook attaches
    // the current user's credentials, refreshing them first when they are about to expire.
    const ApiConstants& apiConstants() const noexcept { return m_apiConstants; }
    HttpClient& httpClient();
    ApiService& apiService();
    UserRepository& userRepository();
    UserController& userController();
    EventsSectionsRepository& eventsSectionsRepository();

    // Points the window service at the program's main window once QML has made it. Does
    // nothing for a window service given as an override.
    void attachMainWindow(QWindow* window);

private:
    Settings m_settings;
    AppPaths m_paths;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<DataProtection> m_dataProtection;
    std::unique_ptr<WindowService> m_windowService;
    QtWindowService* m_qtWindowService = nullptr; // m_windowService when we made it
    Clock m_clock;
    ApiConstants m_apiConstants;
    std::unique_ptr<HttpClient> m_httpClient;
    std::unique_ptr<ApiService> m_apiService;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<UserRepository> m_userRepository;
    std::unique_ptr<EventsSectionsRepository> m_eventsSectionsRepository;
    // Destroyed first (declared last): controllers hold references to the services above, and
    // AuthController to UserController.
    std::unique_ptr<UserController> m_userController;
    std::unique_ptr<AuthController> m_authController;
};

} // namespace zorvek
