#pragma once

#include "core/config/settings.h"
#include "core/constants/api_constants.h"
#include "core/imaging/image_work.h"
#include "core/network/clock.h"
#include "core/platform/app_paths.h"
#include "core/platform/browser.h"
#include "core/platform/data_protection.h"
#include "core/platform/preferences_store.h"
#include "core/platform/window_service.h"
#include "features/tab/controller/per_tab_controller.h"
#include "features/tab/controller/per_tab_controller_map.h"
#include "features/tab/controller/tab_upload_queue.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/uploader/data/album_settings_source.h"
#include "features/uploader/data/photo_uploader.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/file_dialogs.h"
#include "features/watcher/data/file_dialogs_relay.h"
#include "features/watcher/data/folder_watch_source.h"
#include "features/workspace/controller/tab_controller_disposer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QWindow;

namespace zorvek {

class ApiService;
class AppDatabase;
class AuthController;
class AuthRepository;
class BrowserSignIn;
class EventSettingsRepository;
class EventsSectionsRepository;
class HttpClient;
class ImageProcessor;
class ImportScheduler;
class InstallerLauncher;
class OnboardingController;
class QtWindowService;
class UserController;
class UserRepository;
class TempFileUploader;
class S3UploadService;
class ThumbnailService;
class UpdateController;
class UpdateRepository;
class UploadRepository;
class WatcherRepository;
class WorkspaceController;

// The object graph of one run: owns every application-wide service and controller, each created
// on first use and kept until the container goes. There are no global instances; the program
// makes one container and hands it to the QML root, and a test makes its own, with fakes where
// it needs them (Overrides). UI thread only. Nothing here needs a window or QML: the command line
// builds the same graph, and the QML module publishes the type from its own side.
//
// Per tab, keyed by the tab's id: the tab's watcher and upload queue controllers, made on first
// use and disposed only by dispose(tabId) (closing the tab) or, at sign-out, all together.
class AppContainer final : public QObject, public TabControllerDisposer {
    Q_OBJECT

public:
    // Replacements for services that would otherwise be made from the paths.
    struct Overrides {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<DataProtection> dataProtection;
        std::unique_ptr<WindowService> windowService;
        // The system browser that web pages (help, change of plan) are opened in.
        std::unique_ptr<Browser> browser;
        // The wall clock that token expiry is judged by; the system clock when empty.
        Clock clock;
        // The thumbnail workers' pixel work.
        ImageWorkFactory imageWorkFactory;
        // The upload of one photo and the albums' size limits the upload queues use.
        std::unique_ptr<PhotoUploader> photoUploader;
        std::unique_ptr<AlbumSettingsSource> albumSettingsSource;
        // The per-tab controllers. By default each tab's watcher is a WatcherController and its
        // upload queue an UploaderController, both over this container's services.
        PerTabControllerMap<WatcherController>::Factory watcherFactory;
        PerTabControllerMap<UploaderController>::Factory uploaderFactory;
        // The file and folder choosers; by default a relay that answers nothing until the GUI
        // attaches its dialogs (provideFileDialogs).
        std::unique_ptr<FileDialogs> fileDialogs;
        // The watch folders' events; by default the platform's directory watcher.
        std::unique_ptr<FolderWatchSource> folderWatchSource;
        // What verifies and starts a downloaded installer; by default the platform's, trusting
        // the configured publisher and key.
        std::shared_ptr<InstallerLauncher> installerLauncher;
        // The build component of the installed version the update check compares; by default
        // the program's own.
        std::optional<QString> installedBuild;
    };

    AppContainer(Settings settings, AppPaths paths, Overrides overrides = {},
                 QObject* parent = nullptr);
    ~AppContainer() override;

    const Settings& settings() const noexcept { return m_settings; }
    const AppPaths& paths() const noexcept { return m_paths; }

    PreferencesStore& preferences();
    DataProtection& dataProtection();
    WindowService& windowService();
    Browser& browser();
    AuthRepository& authRepository();
    AuthController& authController();
    // Google and Apple sign-in in the system browser (browser()).
    BrowserSignIn& browserSignIn();
    AppDatabase& database();
    ThumbnailService& thumbnailService();
    // The folder subscriptions of every tab's watcher controller.
    WatcherRepository& watcherRepository();
    WorkspaceController& workspaceController();
    ImportScheduler& importScheduler();
    FileDialogs& fileDialogs();
    // The GUI's dialogs, once its window exists; nullptr detaches them again. Only for the
    // default dialogs (an override is used as it is).
    void provideFileDialogs(FileDialogs* dialogs);
    FolderWatchSource& folderWatchSource();
    // The first-run tour over the dashboard; its flag lives in the preferences.
    OnboardingController& onboardingController();
    // The release check, the installer's download and its start, on clients of their own.
    UpdateRepository& updateRepository();
    UpdateController& updateController();

    // The tab's controllers, made on first use.
    std::shared_ptr<WatcherController> watcher(const QString& tabId);
    std::shared_ptr<UploaderController> uploader(const QString& tabId);
    // Disposes the tab's watcher, then its upload queue; asking again makes new ones.
    void dispose(const QString& tabId) { disposeTab(tabId); }
    void disposeTab(const QString& tabId) override;
    void disposeAllTabs() override;

    // The gateway: one shared client (connect 10 s, receive 60 s) whose request hook attaches
    // the current user's credentials, refreshing them first when they are about to expire.
    const ApiConstants& apiConstants() const noexcept { return m_apiConstants; }
    HttpClient& httpClient();
    ApiService& apiService();
    UserRepository& userRepository();
    UserController& userController();
    EventsSectionsRepository& eventsSectionsRepository();

    // The upload pipeline: album settings, the resize workers, the bucket and the upload of one
    // photo that runs them in turn.
    EventSettingsRepository& eventSettingsRepository();
    ImageProcessor& imageProcessor();
    TempFileUploader& tempFileUploader();
    UploadRepository& uploadRepository();
    // The six upload slots all tabs share.
    UploadSlotCoordinator& uploadSlotCoordinator();
    // What the upload queues upload with and read album limits from.
    PhotoUploader& photoUploader();
    AlbumSettingsSource& albumSettingsSource();

    // Points the window service at the program's main window once QML has made it. Does
    // nothing for a window service given as an override.
    void attachMainWindow(QWindow* window);

private:
    std::shared_ptr<WatcherController> makeWatcher(const QString& tabId);
    // Aborts what a crash left of the tab's multipart uploads, keeping what its photos can
    // continue; runs in the background, once per tab and run.
    void recoverMultipartUploads(const QString& tabId);

    Settings m_settings;
    AppPaths m_paths;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<DataProtection> m_dataProtection;
    std::unique_ptr<WindowService> m_windowService;
    QtWindowService* m_qtWindowService = nullptr; // m_windowService when we made it
    std::unique_ptr<Browser> m_browser;
    Clock m_clock;
    ApiConstants m_apiConstants;
    std::unique_ptr<HttpClient> m_httpClient;
    std::unique_ptr<ApiService> m_apiService;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<BrowserSignIn> m_browserSignIn;
    std::unique_ptr<UserRepository> m_userRepository;
    std::unique_ptr<EventsSectionsRepository> m_eventsSectionsRepository;
    std::unique_ptr<EventSettingsRepository> m_eventSettingsRepository;
    ImageWorkFactory m_imageWorkFactory;
    std::unique_ptr<ImageProcessor> m_imageProcessor;
    // Before the upload services (destroyed after them): they record into it.
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<TempFileUploader> m_tempFileUploader;
    S3UploadService* m_s3UploadService = nullptr; // m_tempFileUploader
    std::unique_ptr<UploadRepository> m_uploadRepository;
    std::unique_ptr<ThumbnailService> m_thumbnailService;
    std::unique_ptr<UploadSlotCoordinator> m_uploadSlotCoordinator;
    std::unique_ptr<PhotoUploader> m_photoUploader;
    std::unique_ptr<AlbumSettingsSource> m_albumSettingsSource;
    std::unique_ptr<WatcherRepository> m_watcherRepository;
    std::unique_ptr<ImportScheduler> m_importScheduler;
    FileDialogsRelay m_fileDialogsRelay;
    std::unique_ptr<FileDialogs> m_fileDialogs; // an override, when given
    std::unique_ptr<FolderWatchSource> m_folderWatchSource;
    std::unique_ptr<OnboardingController> m_onboardingController;
    std::shared_ptr<InstallerLauncher> m_installerLauncher;
    QString m_installedBuild;
    std::unique_ptr<UpdateRepository> m_updateRepository;
    std::unique_ptr<UpdateController> m_updateController;
    // Destroyed before the services (declared after them): controllers hold references to them,
    // and AuthController to UserController. The watchers go before the uploaders they feed.
    PerTabControllerMap<UploaderController> m_uploaders;
    PerTabControllerMap<WatcherController> m_watchers;
    std::unique_ptr<UserController> m_userController;
    std::unique_ptr<AuthController> m_authController;
    // Destroyed first: it observes the auth controller.
    std::unique_ptr<WorkspaceController> m_workspaceController;
};

} // namespace zorvek
