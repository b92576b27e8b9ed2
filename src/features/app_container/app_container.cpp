/*
 * Builds the program's services and controllers lazily. Each accessor makes its object on the
 * first call, pulling in what it depends on through the other accessors, and returns the same
 * object afterwards. Overrides replace the defaults, and several accessors fall back to a default
 * service only when no override was given. Per-tab watcher and upload-queue controllers come from
 * two maps whose default factories build them from the shared services; a tab's watcher makes the
 * tab's upload queue first. Destruction follows the order of the member declarations, not the
 * order in which objects were made.
 */
#include "features/app_container/app_container.h"

#include "core/local/app_database.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "core/platform/command_browser.h"
#include "core/platform/data_protection.h"
#include "core/platform/installer_launcher.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/program_version.h"
#include "core/platform/qt_window_service.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/controller/auth_request_hook.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/browser_sign_in.h"
#include "features/events/data/events_sections_repository.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "features/updater/controller/update_controller.h"
#include "features/updater/data/update_repository.h"
#include "features/uploader/data/event_settings_repository.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/s3_upload_service.h"
#include "features/uploader/data/temp_file_uploader.h"
#include "features/uploader/data/upload_repository.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"
#include "features/watcher/data/import_scheduler.h"
#include "features/watcher/data/thumbnail_service.h"
#include "features/watcher/data/watcher_repository.h"
#include "features/workspace/controller/workspace_controller.h"

#include <chrono>
#include <utility>

namespace zorvek {

// Every override is moved in. A missing clock becomes the system clock, and a missing build number
// becomes the program's own. The two default factories capture this, so they can call any accessor
// when a tab first asks for a controller.
AppContainer::AppContainer(Settings settings, AppPaths paths, Overrides overrides, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_paths(std::move(paths))
    , m_preferences(std::move(overrides.preferences))
    , m_dataProtection(std::move(overrides.dataProtection))
    , m_windowService(std::move(overrides.windowService))
    , m_browser(std::move(overrides.browser))
    , m_clock(overrides.clock ? std::move(overrides.clock) : systemClock())
    , m_apiConstants(m_settings.service.gatewayBaseUrl, m_settings.service.relayUrl)
    , m_imageWorkFactory(std::move(overrides.imageWorkFactory))
    , m_photoUploader(std::move(overrides.photoUploader))
    , m_albumSettingsSource(std::move(overrides.albumSettingsSource))
    , m_fileDialogs(std::move(overrides.fileDialogs))
    , m_folderWatchSource(std::move(overrides.folderWatchSource))
    , m_installerLauncher(std::move(overrides.installerLauncher))
    , m_installedBuild(overrides.installedBuild.value_or(programBuildNumber()))
    , m_uploaders(overrides.uploaderFactory ? std::move(overrides.uploaderFactory)
                                            : [this](const QString& tabId) {
                                                  // Every tab's queue shares the one slot coordinator,
                                                  // photo uploader, album source and database. Once
                                                  // the queue exists, recovery of the tab's multipart
                                                  // uploads is requested.
                                                  auto queue = std::make_shared<UploaderController>(
                                                      tabId, uploadSlotCoordinator(),
                                                      photoUploader(), albumSettingsSource(),
                                                      database());
                                                  recoverMultipartUploads(tabId);
                                                  return queue;
                                              })
    , m_watchers(overrides.watcherFactory
                     ? std::move(overrides.watcherFactory)
                     : [this](const QString& tabId) { return makeWatcher(tabId); }) {}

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
    // Without an override, the platform's data protection is made from the paths.
    if (!m_dataProtection)
        m_dataProtection = createSystemDataProtection(m_paths);
    return *m_dataProtection;
}

WindowService& AppContainer::windowService() {
    if (!m_windowService) {
        // The raw pointer is kept only when the container makes the service itself, so
        // attachMainWindow can reach QtWindowService::attach. An override leaves the pointer null.
        auto service = std::make_unique<QtWindowService>();
        m_qtWindowService = service.get();
        m_windowService = std::move(service);
    }
    return *m_windowService;
}

Browser& AppContainer::browser() {
    // Without an override, the browser is built from the configured command.
    if (!m_browser)
        m_browser = createBrowser(m_settings.browserCommand);
    return *m_browser;
}

AuthRepository& AppContainer::authRepository() {
    if (!m_authRepository)
        m_authRepository = std::make_unique<AuthRepository>(preferences(), dataProtection(),
                                                            m_settings.firebase, m_clock);
    return *m_authRepository;
}

AuthController& AppContainer::authController() {
    if (!m_authController) {
        // Making the auth controller also makes the auth repository, the user repository with the
        // gateway client behind it, and the user controller.
        m_authController =
            std::make_unique<AuthController>(authRepository(), userRepository(), userController());
        // The workspace controller takes the auth controller in its constructor. It is therefore
        // looked up only when the sign-out cleanup runs, not while the auth controller is being
        // wired.
        m_authController->setSignOutCleanup(
            [this] { return workspaceController().clearForSignOut(); });
        // Browser sign-in gets a callback that shows and focuses the window through
        // windowService().
        m_authController->setBrowserSignIn(&browserSignIn(), [this] {
            windowService().show();
            windowService().focus();
        });
    }
    return *m_authController;
}

BrowserSignIn& AppContainer::browserSignIn() {
    if (!m_browserSignIn)
        m_browserSignIn = std::make_unique<BrowserSignIn>(
            authRepository(), browser(),
            BrowserSignIn::Options{.relayUrl = m_settings.service.relayUrl,
                                   .google = m_settings.google,
                                   .apple = m_settings.apple});
    return *m_browserSignIn;
}

HttpClient& AppContainer::httpClient() {
    if (!m_httpClient) {
        m_httpClient = std::make_unique<HttpClient>(serviceTimeouts());
        // The controller is looked up per request, not now: it needs the gateway itself (its
        // registration check reads the profile), so it is made on the first call at the latest.
        m_httpClient->setRequestHook([this](HttpRequest& request) {
            return authorizeRequest(authController(), authRepository(), m_clock, request);
        });
    }
    return *m_httpClient;
}

ApiService& AppContainer::apiService() {
    // All gateway calls go through the one HTTP client and its auth hook.
    if (!m_apiService)
        m_apiService = std::make_unique<ApiService>(httpClient());
    return *m_apiService;
}

UserRepository& AppContainer::userRepository() {
    if (!m_userRepository)
        m_userRepository = std::make_unique<UserRepository>(apiService(), m_apiConstants);
    return *m_userRepository;
}

UpdateRepository& AppContainer::updateRepository() {
    if (!m_updateRepository) {
        // A launcher given as an override is used as it is. Otherwise the platform's launcher is
        // made, trusting the publisher and public key from the settings, and is shared with the
        // repository.
        if (!m_installerLauncher)
            m_installerLauncher = createSystemInstallerLauncher(
                InstallerTrust{.expectedPublisher = m_settings.updater.installerPublisher,
                               .publicKey = m_settings.updater.installerPublicKey});
        m_updateRepository = std::make_unique<UpdateRepository>(
            UpdateRepository::Options{.versionCheckEndpoint =
                                          m_apiConstants.updateVersionCheckEndpoint(),
                                      .tempFolder = m_paths.temp},
            m_installerLauncher);
    }
    return *m_updateRepository;
}

UpdateController& AppContainer::updateController() {
    if (!m_updateController)
        m_updateController = std::make_unique<UpdateController>(updateRepository(), windowService(),
                                                                m_installedBuild);
    return *m_updateController;
}

OnboardingController& AppContainer::onboardingController() {
    if (!m_onboardingController)
        m_onboardingController = std::make_unique<OnboardingController>(preferences());
    return *m_onboardingController;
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

EventSettingsRepository& AppContainer::eventSettingsRepository() {
    if (!m_eventSettingsRepository)
        m_eventSettingsRepository =
            std::make_unique<EventSettingsRepository>(apiService(), m_apiConstants);
    return *m_eventSettingsRepository;
}

ImageProcessor& AppContainer::imageProcessor() {
    if (!m_imageProcessor) {
        // The factory is copied, not moved, because thumbnailService() falls back the same way
        // from the same override.
        ImageWorkFactory factory = m_imageWorkFactory;
        if (!factory)
            factory = createImageWork;
        m_imageProcessor = std::make_unique<ImageProcessor>(std::move(factory));
    }
    return *m_imageProcessor;
}

TempFileUploader& AppContainer::tempFileUploader() {
    if (!m_tempFileUploader) {
        // The concrete S3 service is kept beside its interface pointer so recoverMultipartUploads
        // can call recoverTab. Both point at the one object the container owns.
        auto service = std::make_unique<S3UploadService>(m_settings.s3, &database());
        m_s3UploadService = service.get();
        m_tempFileUploader = std::move(service);
    }
    return *m_tempFileUploader;
}

UploadRepository& AppContainer::uploadRepository() {
    if (!m_uploadRepository)
        m_uploadRepository = std::make_unique<UploadRepository>(
            tempFileUploader(), apiService(), m_apiConstants, imageProcessor(), &database());
    return *m_uploadRepository;
}

void AppContainer::recoverMultipartUploads(const QString& tabId) {
    // Only the real bucket records uploads; a photo uploader given by a test uses none.
    if (m_photoUploader)
        return;
    // Called only to make sure the S3 service exists and m_s3UploadService is set.
    tempFileUploader();
    if (m_s3UploadService)
        m_s3UploadService->recoverTab(tabId).detach();
}

AppDatabase& AppContainer::database() {
    // The database is made from the paths; the upload services and the watchers are handed this
    // one instance.
    if (!m_database)
        m_database = std::make_unique<AppDatabase>(m_paths);
    return *m_database;
}

ThumbnailService& AppContainer::thumbnailService() {
    if (!m_thumbnailService) {
        ImageWorkFactory factory = m_imageWorkFactory;
        if (!factory)
            factory = createImageWork;
        // Thumbnails get the paths and the same pixel-work factory fallback as imageProcessor().
        m_thumbnailService = std::make_unique<ThumbnailService>(m_paths, std::move(factory));
    }
    return *m_thumbnailService;
}

WatcherRepository& AppContainer::watcherRepository() {
    if (!m_watcherRepository)
        m_watcherRepository = std::make_unique<WatcherRepository>();
    return *m_watcherRepository;
}

WorkspaceController& AppContainer::workspaceController() {
    if (!m_workspaceController) {
        // Making the workspace controller also makes the auth controller, the database and the
        // thumbnail service; the container itself is passed in as well.
        m_workspaceController = std::make_unique<WorkspaceController>(authController(), database(),
                                                                      thumbnailService(), *this);
    }
    return *m_workspaceController;
}

ImportScheduler& AppContainer::importScheduler() {
    if (!m_importScheduler)
        m_importScheduler = std::make_unique<ImportScheduler>();
    return *m_importScheduler;
}

FileDialogs& AppContainer::fileDialogs() {
    // An override is returned as it is. Otherwise the relay is returned, the one that
    // provideFileDialogs attaches the GUI's dialogs to.
    if (m_fileDialogs)
        return *m_fileDialogs;
    return m_fileDialogsRelay;
}

void AppContainer::provideFileDialogs(FileDialogs* dialogs) {
    m_fileDialogsRelay.attach(dialogs);
}

FolderWatchSource& AppContainer::folderWatchSource() {
    if (m_folderWatchSource)
        return *m_folderWatchSource;
    // Without an override, the watcher repository serves as the folder watch source.
    return watcherRepository();
}

std::shared_ptr<WatcherController> AppContainer::watcher(const QString& tabId) {
    return m_watchers.get(tabId);
}

UploadSlotCoordinator& AppContainer::uploadSlotCoordinator() {
    if (!m_uploadSlotCoordinator)
        m_uploadSlotCoordinator = std::make_unique<UploadSlotCoordinator>();
    return *m_uploadSlotCoordinator;
}

PhotoUploader& AppContainer::photoUploader() {
    if (m_photoUploader)
        return *m_photoUploader;
    // Without an override, the upload repository does the uploads. recoverMultipartUploads checks
    // the same member to tell the two cases apart.
    return uploadRepository();
}

AlbumSettingsSource& AppContainer::albumSettingsSource() {
    if (m_albumSettingsSource)
        return *m_albumSettingsSource;
    return eventSettingsRepository();
}

std::shared_ptr<WatcherController> AppContainer::makeWatcher(const QString& tabId) {
    // uploader(tabId) makes the tab's upload queue first when there is none, so each watcher is
    // built with its tab's queue to feed.
    return std::make_shared<WatcherController>(
        tabId, WatcherController::Services{.database = database(),
                                           .thumbnails = thumbnailService(),
                                           .imports = importScheduler(),
                                           .uploadQueue = *uploader(tabId),
                                           .folderWatch = folderWatchSource(),
                                           .dialogs = fileDialogs()});
}

std::shared_ptr<UploaderController> AppContainer::uploader(const QString& tabId) {
    return m_uploaders.get(tabId);
}

void AppContainer::disposeTab(const QString& tabId) {
    // Watchers go first because they feed the upload queues. Asking for either controller again
    // afterwards makes a fresh one through its factory.
    m_watchers.dispose(tabId);
    m_uploaders.dispose(tabId);
}

void AppContainer::disposeAllTabs() {
    // The same order applies to every tab at once, as at sign-out.
    m_watchers.disposeAll();
    m_uploaders.disposeAll();
}

void AppContainer::attachMainWindow(QWindow* window) {
    // Called only so the default service, and with it m_qtWindowService, exists before the window
    // is attached.
    windowService();
    if (m_qtWindowService)
        m_qtWindowService->attach(window);
}

} // namespace zorvek
