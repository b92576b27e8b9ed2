#pragma once

#include <QString>

#include <cstdint>

namespace zorvek {

// Keeps two processes of the program (the window or the command line) from using one user's
// database and preferences at the same time: an exclusive lock on a file in the user's data
// folder, held until release() or the end of the process. The OS drops the lock with the process
// however it ends (kill -9 included), so a crash never leaves a stale lock behind; the file itself
// stays (on POSIX it names the last holder's process id, for people looking). flock() on POSIX,
// LockFileEx on Windows.
//
// The lock belongs to the open file, not the process: a second InstanceLock in the same process
// finds it held as well.
class InstanceLock {
public:
    enum class Outcome {
        acquired,
        heldElsewhere, // another process (or InstanceLock) holds it
        failed,        // the file could not be opened or locked; see errorString()
    };

    explicit InstanceLock(QString filePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. Creates the file (owner-only) and its folder if needed.
    // Calling it while holding the lock answers `acquired` again.
    Outcome tryAcquire();
    void release();

    bool isHeld() const noexcept { return m_handle != invalidHandle; }
    const QString& filePath() const noexcept { return m_path; }
    // Why the last tryAcquire() failed; empty otherwise.
    const QString& errorString() const noexcept { return m_error; }

private:
    // A file descriptor on POSIX, a HANDLE on Windows.
    static constexpr std::intptr_t invalidHandle = -1;

    QString m_path;
    QString m_error;
    std::intptr_t m_handle = invalidHandle;
};

} // namespace zorvek
