/*
 * Implements the album and tab commands: listing albums and tabs, adding a tab, choosing a tab's
 * album and section, and reporting status. Each is a task that takes the CliSession and the parsed
 * CliRequest and returns an exit code; it reads the workspace and album listing through the
 * session and changes tabs through the workspace controller. Text output is one line per item,
 * while --json replaces it with a single JSON array. status counts a tab's photos by joining its
 * upload records with the album outcome records on file path.
 */
#include "cli/cli_tab_commands.h"

#include "cli/cli_exit_code.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/cli_request.h"
#include "cli/cli_session.h"
#include "cli/cli_tab_reference.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/record_status.h"
#include "core/local/upload_record_dao.h"
#include "features/app_container/app_container.h"
#include "features/events/data/events_sections_repository.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// Drops a leading "Exception: " from a stored error so it reads as a sentence.
QString sentence(const QString& text) {
    static const QString prefix = u"Exception: "_s;
    return text.startsWith(prefix) ? text.sliced(prefix.size()) : text;
}

// Missing optional fields become empty strings, so every object has the same keys; the tab's
// eventTarget appears as albumId.
QJsonObject tabJson(const TabModel& tab, qsizetype position) {
    return QJsonObject{
        {u"position"_s, static_cast<qint64>(position)},
        {u"id"_s, tab.tabId},
        {u"albumId"_s, tab.eventTarget.value_or(QString())},
        {u"albumName"_s, tab.albumName.value_or(QString())},
        {u"sectionId"_s, tab.sectionId.value_or(QString())},
        {u"sectionName"_s, tab.sectionName.value_or(QString())},
        {u"watchedFolder"_s, tab.watchedFolder.value_or(QString())},
    };
}

// Position, id and album label separated by two spaces, with the watched folder appended only when
// one is set and not empty.
QString tabLine(const TabModel& tab, qsizetype position) {
    QString line = u"%1  %2  %3"_s.arg(position).arg(tab.tabId, CliTabReference::albumLabel(tab));
    if (const QString folder = tab.watchedFolder.value_or(QString()); !folder.isEmpty())
        line += u"  folder %1"_s.arg(QDir::toNativeSeparators(folder));
    return line;
}

// One tab's photos by their outcome in the tab's album.
struct TabCounts {
    qsizetype photos = 0;
    qsizetype uploaded = 0;
    qsizetype failed = 0;
    // Photos with no outcome, or with a status other than success or failed, count as waiting: 10
    // photos, 6 uploaded and 1 failed leave 3 waiting.
    qsizetype waiting() const { return photos - uploaded - failed; }
    // Path and error text of each failed photo, in the store's order.
    QList<std::pair<QString, QString>> failures;
};

// The tab is taken by value, so the coroutine frame keeps its own copy across the awaits.
Task<TabCounts> countTab(AppDatabase& database, TabModel tab) {
    auto readPhotos = database.uploadRecordDao().getRecordsByTab(tab.tabId);
    const std::vector<UploadRecord> photos = co_await std::move(readPhotos);
    TabCounts counts{.photos = static_cast<qsizetype>(photos.size())};
    const QString album = tab.eventTarget.value_or(QString());
    // Without an album nothing has an outcome yet: every photo waits.
    if (album.isEmpty())
        co_return counts;
    auto readOutcomes = database.albumUploadRecordDao().getRecordsByTabAndEvent(tab.tabId, album);
    const std::vector<AlbumUploadRecord> outcomes = co_await std::move(readOutcomes);
    // The pointers point into `outcomes`, which lives until the function returns; for two outcomes
    // with one path, insert keeps the later one.
    QHash<QString, const AlbumUploadRecord*> byPath;
    for (const AlbumUploadRecord& outcome : outcomes)
        byPath.insert(outcome.filePath, &outcome);
    // Only the tab's photos count: an outcome whose photo was removed from the tab is history.
    for (const UploadRecord& photo : photos) {
        const AlbumUploadRecord* outcome = byPath.value(photo.filePath);
        if (outcome == nullptr)
            continue;
        if (outcome->status == RecordStatus::success) {
            ++counts.uploaded;
        } else if (outcome->status == RecordStatus::failed) {
            ++counts.failed;
            counts.failures.append(
                {photo.filePath, sentence(outcome->errorMessage.value_or(u"Unknown error"_s))});
        }
    }
    co_return counts;
}

QJsonObject albumJson(const EventSectionModel& album) {
    QJsonArray sections;
    for (const SectionSummary& section : album.sections)
        sections.append(QJsonObject{{u"id"_s, section.id}, {u"name"_s, section.name}});
    return QJsonObject{{u"id"_s, album.id}, {u"name"_s, album.name}, {u"sections"_s, sections}};
}

} // namespace

Task<int> CliTabCommands::albums(CliSession& session, const CliRequest& request) {
    QList<EventSectionModel> albums;
    // With --search a single search call is made and its hits converted; without it, every page of
    // the listing is read.
    if (request.has(u"search"_s)) {
        auto call = session.container().eventsSectionsRepository().searchEventsSections(
            request.value(u"search"_s));
        const ApiResponse<QList<EventSearchModel>> hits = co_await std::move(call);
        if (!hits.isSuccess() || !hits.data)
            throw CliFailure(CliExitCode::failed,
                             u"The albums could not be searched: %1"_s.arg(
                                 hits.errorMessage.value_or(u"the service sent no albums."_s)));
        for (const EventSearchModel& hit : *hits.data)
            albums.append(hit.toEventSectionModel());
    } else {
        auto list = session.allAlbums();
        albums = co_await std::move(list);
    }

    CliOutput& output = session.output();
    // An empty result still gives the array "[]" and the success code.
    if (request.has(u"json"_s)) {
        QJsonArray array;
        for (const EventSectionModel& album : albums)
            array.append(albumJson(album));
        output.json(array);
        co_return CliExitCode::success;
    }
    // In text mode an empty result is reported on standard error, leaving standard output empty;
    // the exit code stays success.
    if (albums.isEmpty())
        output.error(request.has(u"search"_s) ? u"No album matches."_s : u"There are no albums."_s);
    for (const EventSectionModel& album : albums) {
        output.line(u"%1  %2"_s.arg(album.id, album.name));
        for (const SectionSummary& section : album.sections)
            output.line(u"    section %1  %2"_s.arg(section.id, section.name));
    }
    co_return CliExitCode::success;
}

Task<int> CliTabCommands::tabs(CliSession& session, const CliRequest& request) {
    auto read = session.workspace();
    const WorkspaceState workspace = co_await std::move(read);
    CliOutput& output = session.output();
    if (request.has(u"json"_s)) {
        QJsonArray array;
        for (qsizetype i = 0; i < workspace.tabs.size(); ++i)
            array.append(tabJson(workspace.tabs[i], i + 1));
        output.json(array);
        co_return CliExitCode::success;
    }
    // Positions count from 1, matching what findTab accepts and reports.
    for (qsizetype i = 0; i < workspace.tabs.size(); ++i)
        output.line(tabLine(workspace.tabs[i], i + 1));
    co_return CliExitCode::success;
}

Task<int> CliTabCommands::tabNew(CliSession& session, const CliRequest&) {
    auto read = session.workspace();
    const WorkspaceState current = co_await std::move(read);
    // The tab count before adding is the check: the add counts as done only when the state
    // afterwards has data and more tabs than before.
    const qsizetype before = current.tabs.size();
    WorkspaceController& workspace = session.container().workspaceController();
    auto add = workspace.addTab();
    co_await std::move(add);
    const WorkspaceState* state = workspace.state().value();
    if (!workspace.state().hasData() || state == nullptr || state->tabs.size() <= before)
        throw CliFailure(CliExitCode::failed, u"The tab could not be added. Please try again."_s);
    // The new tab is taken to be the last one, with its position equal to the new count.
    session.output().line(tabLine(state->tabs.last(), state->tabs.size()));
    co_return CliExitCode::success;
}

Task<int> CliTabCommands::tabAlbum(CliSession& session, const CliRequest& request) {
    // first() needs at least one argument, which the command's minimum argument count has to
    // ensure.
    auto find = session.findTab(request.arguments.first());
    const CliSession::FoundTab found = co_await std::move(find);
    // Both values are trimmed before comparing; an option not given compares as "".
    const QString albumId = request.value(u"album"_s).trimmed();
    const QString sectionId = request.value(u"section"_s).trimmed();

    // The whole listing is read so the id is checked against the account and the album's name and
    // sections come from the service, not from the arguments.
    auto list = session.allAlbums();
    const QList<EventSectionModel> albums = co_await std::move(list);
    const auto album = std::find_if(albums.begin(), albums.end(),
                                    [&](const EventSectionModel& a) { return a.id == albumId; });
    if (album == albums.end())
        throw CliFailure(CliExitCode::usage,
                         u"The account has no album with the id \"%1\". \"zorvek-uploader-cli "
                         "albums\" lists them."_s.arg(albumId));
    const auto section = std::find_if(album->sections.begin(), album->sections.end(),
                                      [&](const SectionSummary& s) { return s.id == sectionId; });
    if (section == album->sections.end()) {
        QStringList known;
        for (const SectionSummary& s : album->sections)
            known << u"%1 (%2)"_s.arg(s.id, s.name);
        // The message lists each known section as id (name), or "none" when the album has no
        // sections.
        throw CliFailure(
            CliExitCode::usage,
            u"The album \"%1\" has no section with the id \"%2\"; its sections: %3."_s.arg(
                album->name, sectionId, known.isEmpty() ? u"none"_s : known.join(u", "_s)));
    }

    // The album picker's order: name and section first, then the target.
    WorkspaceController& workspace = session.container().workspaceController();
    auto storeAlbum =
        workspace.updateTabAlbum(found.tab.tabId, album->name, section->id, section->name);
    co_await std::move(storeAlbum);
    auto storeTarget = workspace.updateTabEventTarget(found.tab.tabId, album->id);
    co_await std::move(storeTarget);
    // Then the photos are judged against the new album, as the picker has the watcher do.
    const std::shared_ptr<WatcherController> watcher = session.container().watcher(found.tab.tabId);
    // The watcher is awaited until restored before it switches, so the switch applies to the tab's
    // restored photos.
    auto restored = watcher->whenRestored();
    co_await std::move(restored);
    auto switching = watcher->switchAlbum(album->id);
    co_await std::move(switching);
    session.output().line(
        u"Tab %1 uploads to %2 / %3."_s.arg(found.position).arg(album->name, section->name));
    co_return CliExitCode::success;
}

Task<int> CliTabCommands::status(CliSession& session, const CliRequest& request) {
    QList<CliSession::FoundTab> chosen;
    // One named tab, or every tab in workspace order when no argument is given.
    if (!request.arguments.isEmpty()) {
        auto find = session.findTab(request.arguments.first());
        CliSession::FoundTab found = co_await std::move(find);
        chosen.append(std::move(found));
    } else {
        auto read = session.workspace();
        const WorkspaceState workspace = co_await std::move(read);
        for (qsizetype i = 0; i < workspace.tabs.size(); ++i)
            chosen.append({.tab = workspace.tabs[i], .position = i + 1});
    }

    AppDatabase& database = session.container().database();
    CliOutput& output = session.output();
    const bool json = request.has(u"json"_s);
    QJsonArray array;
    // Failures from every chosen tab, gathered in tab order for the list after the counts and for
    // the exit code.
    QList<std::pair<QString, QString>> failures;
    for (const CliSession::FoundTab& found : chosen) {
        auto count = countTab(database, found.tab);
        const TabCounts counts = co_await std::move(count);
        failures += counts.failures;
        if (json) {
            QJsonObject object = tabJson(found.tab, found.position);
            object.insert(u"photos"_s, static_cast<qint64>(counts.photos));
            object.insert(u"uploaded"_s, static_cast<qint64>(counts.uploaded));
            object.insert(u"failed"_s, static_cast<qint64>(counts.failed));
            object.insert(u"waiting"_s, static_cast<qint64>(counts.waiting()));
            QJsonArray failed;
            for (const auto& [path, error] : counts.failures)
                failed.append(QJsonObject{{u"path"_s, path}, {u"error"_s, error}});
            object.insert(u"failures"_s, failed);
            array.append(object);
            // In JSON mode nothing is written per tab; the array is written once after the loop.
            continue;
        }
        output.line(tabLine(found.tab, found.position));
        output.line(u"    %1 photo(s): %2 uploaded, %3 failed, %4 waiting"_s.arg(counts.photos)
                        .arg(counts.uploaded)
                        .arg(counts.failed)
                        .arg(counts.waiting()));
    }
    if (json) {
        output.json(array);
    } else if (!failures.isEmpty()) {
        output.line();
        output.line(u"Failed photos:"_s);
        for (const auto& [path, error] : failures)
            output.line(u"  %1: %2"_s.arg(path, error));
    }
    // Any failed photo in any chosen tab makes the exit code failed in text and JSON mode alike;
    // no tabs, or no failures, give success.
    co_return failures.isEmpty() ? CliExitCode::success : CliExitCode::failed;
}

} // namespace zorvek
