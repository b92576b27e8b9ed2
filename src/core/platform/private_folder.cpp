#include "core/platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace zorvek {

QString makePrivateFolder(const QString& parent, const QString& prefix) {
    if (!QDir().mkpath(parent))
        throw std::runtime_error("cannot make the folder " + parent.toStdString());
    // QTemporaryDir makes the folder atomically under a fresh random name and never reuses one
    // that exists, so nobody can have prepared it or a link in its place.
    QTemporaryDir folder(QDir(parent).filePath(prefix + QStringLiteral("-XXXXXX")));
    if (!folder.isValid())
        throw std::runtime_error("cannot make a private folder in " + parent.toStdString() + ": " +
                                 folder.errorString().toStdString());
    folder.setAutoRemove(false);
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(folder.path(), ownerOnly)) {
        QDir(folder.path()).removeRecursively();
        throw std::runtime_error("cannot make " + folder.path().toStdString() + " private");
    }
    return folder.path();
}

} // namespace zorvek
