#pragma once

#include "core/platform/data_protection.h"

namespace zorvek {

// Windows DPAPI (CryptProtectData) bound to the current user, with no UI and a fixed
// program-specific entropy. Values read "zvd1:" + base64(DPAPI blob); the scheme letter differs
// from the key-file scheme so the two formats are never mistaken for each other.
class DpapiDataProtection final : public DataProtection {
public:
    QByteArray protect(const QByteArray& plain) override;
    std::optional<QByteArray> unprotect(const QByteArray& stored) override;
};

} // namespace zorvek
