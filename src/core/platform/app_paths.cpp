#include "core/platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zorvek {

namespace {

QString inData(const QString& data, const QString& name) {
    return QDir(data).filePath(name);
}

} // namespace

AppPaths AppPaths::fromSystem() {
    // On Windows these come from SHGetKnownFolderPath (FOLDERID_Documents, the user's temp
    // folder, FOLDERID_LocalAppData); on Linux from the XDG user folders and $TMPDIR.
    AppPaths paths;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        paths.documents = QDir::cleanPath(documents);
    paths.temp = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    paths.data =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    return paths;
}

QString AppPaths::preferencesFile() const {
    return inData(data, QStringLiteral("preferences.json"));
}

QString AppPaths::keyFile() const {
    return inData(data, QStringLiteral("token.key"));
}

QString AppPaths::logFolder() const {
    return inData(data, QStringLiteral("logs"));
}

QString AppPaths::lockFile() const {
    return inData(data, QStringLiteral("instance.lock"));
}

bool AppPaths::ensureDataFolder() const {
    return makePrivateFolder(data);
}

bool makePrivateFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(parent))
        return false;
    // Another process may create the same folder at the same moment; that is success too.
    return QDir().mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(clean).isDir();
}

} // namespace zorvek
