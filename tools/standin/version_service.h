#pragma once

#include "installer_repository.h"
#include "json.h"
#include "router.h"
#include "standin_store.h"

#include <optional>

namespace zorvek::standin {

// The version service behind the relay ("/version?platform=windows") and the installer
// download ("/downloads/{file}" and its ".sig"). The release it offers is configurable, and so
// is how wrong its answer is ("variant"), for the client's checks of a bad answer.
class VersionService {
public:
    VersionService(StandinStore& store, InstallerRepository& installer);

    void addRoutes(Router& router);

    // The release as stored: versionName, versionCode, releaseNotes, downloadUrl (null: the
    // current installer's address; "{base}" stands for the stand-in's own address) and variant.
    Json release();
    // Changes the members given; an error sentence when one is of the wrong type.
    std::optional<QString> updateRelease(const Json& changes);

private:
    HttpResponse versionAnswer(const HttpRequest& request);
    HttpResponse download(const QString& fileName);

    StandinStore& m_store;
    InstallerRepository& m_installer;
};

} // namespace zorvek::standin
