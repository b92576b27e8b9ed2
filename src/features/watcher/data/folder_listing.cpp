/*
 * Lists the regular files directly inside one folder with std::filesystem. An error when opening
 * the folder or when moving to the next entry becomes a FolderListing with no files, a failure
 * kind and a message naming the folder and the OS reason.
 */
#include "features/watcher/data/folder_listing.h"

#include "core/utils/file_access_error.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace zorvek {

namespace {

std::filesystem::path toFsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString fromFsPath(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

// Both permission error codes count as access denied; any other error, such as a missing folder,
// is reported as other.
bool isAccessDenied(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

FolderListing failed(const QString& folder, const std::error_code& error) {
    FolderListing listing;
    listing.failure = isAccessDenied(error) ? FolderListing::Failure::accessDenied
                                            : FolderListing::Failure::other;
    listing.error = QString::fromUtf8(
        FileAccessError(QStringLiteral("list"), folder, QString::fromLocal8Bit(error.message()))
            .what());
    return listing;
}

} // namespace

FolderListing FolderListing::of(const QString& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(toFsPath(folder), error);
    if (error)
        return failed(folder, error);
    FolderListing listing;
    // An entry whose type check fails is only skipped. A failure to advance abandons the whole
    // listing, and the files already found are discarded.
    for (const std::filesystem::directory_iterator end; entries != end;) {
        std::error_code entryError;
        if (entries->is_regular_file(entryError))
            listing.files.append(fromFsPath(entries->path()));
        entries.increment(error);
        if (error)
            return failed(folder, error);
    }
    return listing;
}

} // namespace zorvek
