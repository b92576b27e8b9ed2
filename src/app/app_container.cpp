/*
 * Builds the program's object graph lazily. Each accessor makes its member on first call and pulls
 * the services it needs through the other accessors, so the order things are made in follows the
 * first calls rather than the constructor. Services given as overrides are moved in by the
 * constructor and are never replaced. Per-tab watchers and uploaders live in two maps keyed by tab
 * id; factories fill them, and disposeTab and disposeAllTabs empty them. Two local classes take
 * the place of the tab's upload queue and the directory watcher when nothing else provides them.
 */
#include "app/app_container.h"

#include "core/local/app_database.h"
#include "core/logging/log.h"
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
#include "features/watcher/data/import_scheduler.h"
#include "features/watcher/data/thumbnail_service.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace zorvek {

namespace {

// Keeps a given uploader factory. An empty one is replaced by one that makes a plain
// PerTabController for the tab id, and that controller is what tabUploadQueue() later tries to
// cast to a TabUploadQueue.
PerTabControllerMap<PerTabController>::Factory
orPlainLifetime(PerTabControllerMap<PerTabController>::Factory factory) {
    if (factory)
        return factory;
    return [](const QString& tabId) { return std::make_shared<PerTabController>(tabId); };
}

// Stands in for the tab's upload queue while the graph has no upload queue controller: photos
// are stored and listed, and each one that would have been queued leaves a line saying so.
class UploadQueueNotInBuild final : public TabUploadQueue {
public:
    void enqueue(const DetectedFile& photo) override {
        m_log.warning(
            QStringLiteral("No upload queue in this build; not queued: %1").arg(photo.path));
    }
    void restoreFailed(const QList<DetectedFile>& photos) override {
        m_log.warning(
            QStringLiteral("No upload queue in this build; %1 failed photo(s) not offered "
                           "for retry")
                .arg(photos.size()));
    }
    void reseedForAlbum(const QList<DetectedFile>& photos) override {
        m_log.warning(
            QStringLiteral("No upload queue in this build; %1 photo(s) not queued for the album")
                .arg(photos.size()));
    }

private:
    // Named after the watcher rather than this class, since the watcher is what calls these
    // methods.
    Log m_log{u"WatcherController"};
};

// Stands in for the platform's directory watcher while it is not in the build: every
// subscription reports on its stream, from the event loop, that the folder cannot be followed,
// which the watcher shows as a lost connection. Photos already in the folder are still imported
// by the scan.
class FolderWatchingNotInBuild final : public FolderWatchSource {
    // One is made for each watch() call. It owns nothing but the context that the queued report is
    // posted on.
    class Subscription final : public FolderSubscription {
    public:
        explicit Subscription(FolderEventHandlers handlers)
            : m_context(std::make_unique<QObject>()) {
            // A zero timer defers onError to a later pass of the event loop, after watch() has
            // returned and the caller holds the subscription, never from inside watch(). The
            // handlers are moved into the lambda, so the report needs nothing from the
            // subscription once it is queued.
            QTimer::singleShot(0, m_context.get(), [handlers = std::move(handlers)] {
                // A subscriber that gave no error handler gets no report.
                if (handlers.onError)
                    handlers.onError(QStringLiteral("no directory watcher in this build"));
            });
        }
        // Destroying the context drops the report if it has not run yet; after it has run, this
        // only frees the context. Nothing is awaited, so the task completes at once, and a second
        // call finds the pointer already empty.
        Task<void> cancel() override {
            m_context.reset();
            co_return;
        }

    private:
        std::unique_ptr<QObject> m_context; // its end drops the queued report
    };

public:
    // The path is not used: every folder gets the same report.
    std::unique_ptr<FolderSubscription> watch(const QString&,
                                              FolderEventHandlers handlers) override {
        return std::make_unique<Subscription>(std::move(handlers));
    }
};

} // namespace

// Members are initialised in declaration order, so m_settings is already filled when
// m_apiConstants reads it; the parameter settings has been moved from by then. Only the clock and
// the two factories get defaults here, and the accessors fill the other empty overrides. The
// default watcher factory captures this, so watchers made through it reach the container's
// services via makeWatcher.
AppContainer::AppContainer(Settings settings, AppPaths paths, Overrides overrides, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_paths(std::move(paths))
    , m_preferences(std::move(overrides.preferences))
    , m_dataProtection(std::move(overrides.dataProtection))
    , m_windowService(std::move(overrides.windowService))
    , m_clock(overrides.clock ? std::move(overrides.clock) : systemClock())
    , m_apiConstants(m_settings.service.gatewayBaseUrl, m_settings.service.relayUrl)
    , m_imageWorkFactory(std::move(overrides.imageWorkFactory))
    , m_fileDialogs(std::move(overrides.fileDialogs))
    , m_folderWatchSource(std::move(overrides.folderWatchSource))
    , m_uploaders(orPlainLifetime(std::move(overrides.uploaderFactory)))
    , m_watchers(overrides.watcherFactory
                     ? std::move(overrides.watcherFactory)
                     : [this](const QString& tabId) { return makeWatcher(tabId); }) {}

// Defined here rather than in the header so the unique_ptr members are destroyed where their types
// are complete.
AppContainer::~AppContainer() = default;

// A given store is used as it is, and this accessor then makes no data folder.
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

// Only a service made here is remembered as a QtWindowService; attachMainWindow depends on that
// pointer.
WindowService& AppContainer::windowService() {
    if (!m_windowService) {
        auto service = std::make_unique<QtWindowService>();
        m_qtWindowService = service.get();
        m_windowService = std::move(service);
    }
    return *m_windowService;
}

// The first call also makes the preferences store and the data protection if they do not exist
// yet.
AuthRepository& AppContainer::authRepository() {
    if (!m_authRepository)
        m_authRepository = std::make_unique<AuthRepository>(preferences(), dataProtection(),
                                                            m_settings.firebase, m_clock);
    return *m_authRepository;
}

// Making the controller also makes the user repository and user controller, and through them the
// API service and HTTP client. The sign-out cleanup looks the workspace up only when it runs, so
// making the controller does not make the workspace, its database or its thumbnail service.
AuthController& AppContainer::authController() {
    if (!m_authController) {
        m_authController =
            std::make_unique<AuthController>(authRepository(), userRepository(), userController());
        m_authController->setSignOutCleanup(
            [this] { return workspaceController().clearForSignOut(); });
    }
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

// Shares the one ApiService, and with it the HTTP client and its auth hook, with
// eventsSectionsRepository().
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

AppDatabase& AppContainer::database() {
    if (!m_database)
        m_database = std::make_unique<AppDatabase>(m_paths);
    return *m_database;
}

// The factory is copied rather than moved, so m_imageWorkFactory keeps the override or stays
// empty. The default createImageWork is used only for this service.
ThumbnailService& AppContainer::thumbnailService() {
    if (!m_thumbnailService) {
        ImageWorkFactory factory = m_imageWorkFactory;
        if (!factory)
            factory = createImageWork;
        m_thumbnailService = std::make_unique<ThumbnailService>(m_paths, std::move(factory));
    }
    return *m_thumbnailService;
}

// Making the workspace also makes the auth controller, the database and the thumbnail service. It
// is given the container as well.
WorkspaceController& AppContainer::workspaceController() {
    if (!m_workspaceController) {
        m_workspaceController = std::make_unique<WorkspaceController>(authController(), database(),
                                                                      thumbnailService(), *this);
    }
    return *m_workspaceController;
}

// One scheduler for all tabs: every watcher made by makeWatcher gets this same one.
ImportScheduler& AppContainer::importScheduler() {
    if (!m_importScheduler)
        m_importScheduler = std::make_unique<ImportScheduler>();
    return *m_importScheduler;
}

// Without an override, callers get the relay itself, not what was attached to it. A watcher made
// before provideFileDialogs holds the same relay, so a later attach still reaches it.
FileDialogs& AppContainer::fileDialogs() {
    if (m_fileDialogs)
        return *m_fileDialogs;
    return m_fileDialogsRelay;
}

// When a file-dialog override is in place, this attaches to a relay that fileDialogs() never hands
// out.
void AppContainer::provideFileDialogs(FileDialogs* dialogs) {
    m_fileDialogsRelay.attach(dialogs);
}

FolderWatchSource& AppContainer::folderWatchSource() {
    if (!m_folderWatchSource) {
        // The one line to switch to WatcherRepository once the platform's watcher is built in.
        m_folderWatchSource = std::make_unique<FolderWatchingNotInBuild>();
    }
    return *m_folderWatchSource;
}

std::shared_ptr<WatcherController> AppContainer::watcher(const QString& tabId) {
    return m_watchers.get(tabId);
}

// The database, thumbnails, scheduler, folder source and dialogs are shared by every tab; only the
// upload queue is looked up for this tab id. Each accessor called here makes its service if it
// does not exist yet.
std::shared_ptr<WatcherController> AppContainer::makeWatcher(const QString& tabId) {
    return std::make_shared<WatcherController>(
        tabId, WatcherController::Services{.database = database(),
                                           .thumbnails = thumbnailService(),
                                           .imports = importScheduler(),
                                           .uploadQueue = tabUploadQueue(tabId),
                                           .folderWatch = folderWatchSource(),
                                           .dialogs = fileDialogs()});
}

// An empty pointer from uploader() also casts to nullptr and ends at the fallback. That fallback
// is a single queue shared by all tabs.
TabUploadQueue& AppContainer::tabUploadQueue(const QString& tabId) {
    // Until uploader() makes upload queue controllers this finds none and the stand-in is used;
    // then this becomes `return *uploader(tabId);`.
    if (auto* queue = dynamic_cast<TabUploadQueue*>(uploader(tabId).get()))
        return *queue;
    if (!m_uploadQueueStandIn)
        m_uploadQueueStandIn = std::make_unique<UploadQueueNotInBuild>();
    return *m_uploadQueueStandIn;
}

std::shared_ptr<PerTabController> AppContainer::uploader(const QString& tabId) {
    return m_uploaders.get(tabId);
}

// Watchers go before uploaders, because a watcher was given a reference to its tab's upload queue,
// and that queue can be the uploader itself.
void AppContainer::disposeTab(const QString& tabId) {
    m_watchers.dispose(tabId);
    m_uploaders.dispose(tabId);
}

void AppContainer::disposeAllTabs() {
    m_watchers.disposeAll();
    m_uploaders.disposeAll();
}

// windowService() is called for its side effect: it makes the default service when none exists,
// which sets m_qtWindowService. With an override the pointer stays null.
void AppContainer::attachMainWindow(QWindow* window) {
    windowService();
    if (m_qtWindowService)
        m_qtWindowService->attach(window);
}

} // namespace zorvek
