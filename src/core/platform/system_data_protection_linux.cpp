/*
 * Chooses how tokens are protected on Linux: through the Secret Service keyring when the session
 * bus offers one, otherwise directly with the key-file cipher.
 */
#include "core/platform/app_paths.h"
#include "core/platform/data_protection.h"
#include "core/platform/keyring_data_protection.h"
#include "core/platform/platform_log.h"
#include "core/platform/sodium_data_protection.h"

namespace zorvek {

std::unique_ptr<DataProtection> createSystemDataProtection(const AppPaths& paths) {
    // The key-file protection is built in both cases; the keyring variant receives it as its
    // second constructor argument.
    auto keyFile = std::make_unique<SodiumDataProtection>(paths.keyFile());
    if (KeyringDataProtection::isServiceAvailable()) {
        return std::make_unique<KeyringDataProtection>(KeyringDataProtection::defaultService(),
                                                       std::move(keyFile));
    }
    qCInfo(lcPlatform).noquote()
        << "No Secret Service on the session bus: tokens are protected with the key file"
        << paths.keyFile();
    return keyFile;
}

} // namespace zorvek
