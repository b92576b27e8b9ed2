/*
 * Takes the instance lock on Windows: the file is opened, and created if needed, with full
 * sharing, then locked exclusively over its whole range without waiting. The open HANDLE is kept
 * in m_handle as an integer; release() unlocks that range and closes it. Failures carry the
 * system's message text.
 */
#include "core/platform/app_paths.h"
#include "core/platform/instance_lock.h"
#include "core/platform/windows_headers.h"

#include <QDir>
#include <QFileInfo>

#include <string>

namespace zorvek {

namespace {

// Reverses the cast that stores the HANDLE in m_handle.
HANDLE toHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

QString describe(const char* what, DWORD code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, which is why the buffer is freed with LocalFree.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // trimmed() removes the line break that system messages end with; with no message the numeric
    // code is shown.
    const QString reason =
        text != nullptr ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    LocalFree(text);
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), reason);
}

} // namespace

InstanceLock::Outcome InstanceLock::tryAcquire() {
    m_error.clear();
    // A held lock answers acquired without opening a second handle.
    if (isHeld())
        return Outcome::acquired;
    if (!makePrivateFolder(QFileInfo(m_path).absolutePath())) {
        m_error = QStringLiteral("The folder of %1 could not be created").arg(m_path);
        return Outcome::failed;
    }
    const std::wstring path = QDir::toNativeSeparators(m_path).toStdWString();
    // Shared access, so that a second start can open the file and find the lock taken.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = describe("The lock file could not be opened", GetLastError());
        return Outcome::failed;
    }
    // The handle's lock goes with the handle, which Windows closes when the process ends.
    OVERLAPPED whole{};
    // Offset 0 and a length of MAXDWORD in both halves cover every possible byte of the file,
    // however long it is; LOCKFILE_FAIL_IMMEDIATELY returns at once instead of waiting.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        // Both codes are taken to mean another handle holds the lock.
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Outcome::heldElsewhere;
        m_error = describe("The lock file could not be locked", code);
        return Outcome::failed;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return Outcome::acquired;
}

void InstanceLock::release() {
    if (!isHeld())
        return;
    const HANDLE file = toHandle(m_handle);
    OVERLAPPED whole{};
    // Unlocks the same range that was locked before the handle is closed.
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    m_handle = invalidHandle;
}

} // namespace zorvek
