#include "app/app_container.h"

#include "core/platform/data_protection.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/qt_window_service.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"

#include <utility>

namespace zorvek {

AppContainer::AppContainer(Settings settings, AppPaths paths, Overrides overrides, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_paths(std::move(paths))
    , m_preferences(std::move(overrides.preferences))
    , m_dataProtection(std::move(overrides.dataProtection))
    , m_windowService(std::move(overrides.windowService)) {}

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
        m_authRepository =
            std::make_unique<AuthRepository>(preferences(), dataProtection(), m_settings.firebase);
    return *m_authRepository;
}

AuthController& AppContainer::authController() {
    if (!m_authController)
        m_authController = std::make_unique<AuthController>(authRepository());
    return *m_authController;
}

void AppContainer::attachMainWindow(QWindow* window) {
    windowService();
    if (m_qtWindowService)
        m_qtWindowService->attach(window);
}

} // namespace zorvek
