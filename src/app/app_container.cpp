#include "app/app_container.h"

#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "core/platform/data_protection.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/qt_window_service.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/controller/auth_request_hook.h"
#include "features/auth/data/auth_repository.h"
#include "features/events/data/events_sections_repository.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"

#include <chrono>
#include <utility>

namespace zorvek {

AppContainer::AppContainer(Settings settings, AppPaths paths, Overrides overrides, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_paths(std::move(paths))
    , m_preferences(std::move(overrides.preferences))
    , m_dataProtection(std::move(overrides.dataProtection))
    , m_windowService(std::move(overrides.windowService))
    , m_clock(overrides.clock ? std::move(overrides.clock) : systemClock())
    , m_apiConstants(m_settings.service.gatewayBaseUrl, m_settings.service.relayUrl) {}

AppContainer::~AppContainer() = default;

PreferencesStore& AppContainer::preferences() {
    if (!m_preferences) {
        // The store's file sits in the private data folder; a folder that cannot be made shows
        // up as writes that fail, which the callers report.
        m_paths.ensureDataFolder();
        m_preferences = std::make_unique<JsonPreferencesStore>(m_paths.preferencesFile());
    }
    return *m_preferences;
}

DataProtection& AppContainer::dataProtection() {
    if (!m_dataProtection)
        m_dataProtection = createSystemDataProtection(m_paths);
    return *m_dataProtection;
}

WindowService& AppContainer::windowService() {
    if (!m_windowService) {
        auto service = std::make_unique<QtWindowService>();
        m_qtWindowService = service.get();
        m_windowService = std::move(service);
    }
    return *m_windowService;
}

AuthRepository& AppContainer::authRepository() {
    if (!m_authRepository)
        m_authRepository = std::make_unique<AuthRepository>(preferences(), dataProtection(),
                                                            m_settings.firebase, m_clock);
    return *m_authRepository;
}

AuthController& AppContainer::authController() {
    if (!m_authController)
        m_authController =
            std::make_unique<AuthController>(authRepository(), userRepository(), userController());
    return *m_authController;
}

HttpClient& AppContainer::httpClient() {
    if (!m_httpClient) {
        using namespace std::chrono_literals;
        m_httpClient = std::make_unique<HttpClient>(HttpTimeouts{.connect = 10s, .receive = 60s});
        // The controller is looked up per request, not now: it needs the gateway itself (its
        // registration check reads the profile), so it is made on the first call at the latest.
        m_httpClient->setRequestHook([this](HttpRequest& request) {
            return authorizeRequest(authController(), authRepository(), m_clock, request);
        });
    }
    return *m_httpClient;
}

ApiService& AppContainer::apiService() {
    if (!m_apiService)
        m_apiService = std::make_unique<ApiService>(httpClient());
    return *m_apiService;
}

UserRepository& AppContainer::userRepository() {
    if (!m_userRepository)
        m_userRepository = std::make_unique<UserRepository>(apiService(), m_apiConstants);
    return *m_userRepository;
}

UserController& AppContainer::userController() {
    if (!m_userController)
        m_userController = std::make_unique<UserController>(userRepository());
    return *m_userController;
}

EventsSectionsRepository& AppContainer::eventsSectionsRepository() {
    if (!m_eventsSectionsRepository)
        m_eventsSectionsRepository =
            std::make_unique<EventsSectionsRepository>(apiService(), m_apiConstants);
    return *m_eventsSectionsRepository;
}

void AppContainer::attachMainWindow(QWindow* window) {
    windowService();
    if (m_qtWindowService)
        m_qtWindowService->attach(window);
}

} // namespace zorvek
