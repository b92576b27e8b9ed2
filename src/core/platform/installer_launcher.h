#pragma once

#include "core/platform/installer_trust.h"

#include <QString>

#include <memory>

namespace zorvek {

// Verifies a downloaded installer's code signature and starts it, as one step, so that what is
// started is exactly what was verified: on Linux the file is read once, its bytes are checked
// against the detached signature beside it and those same bytes are run from a sealed in-memory
// copy; on Windows the file stays open without write or delete sharing from WinVerifyTrust until
// the new process has started.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // The ending of the detached signature file the download must fetch beside the installer
    // (the installer's address + this, saved as its file + this); empty where the signature is
    // part of the file itself.
    virtual QString detachedSignatureSuffix() const = 0;

    // Starts the file as a new process with no arguments and returns once it has started,
    // without waiting for it. Throws CodeSignatureError when the file does not verify (then
    // nothing is started) and std::runtime_error when it cannot be read or started.
    virtual void verifyAndStart(const QString& path) = 0;
};

// The platform's own check and process start.
std::unique_ptr<InstallerLauncher> createSystemInstallerLauncher(InstallerTrust trust);

} // namespace zorvek
