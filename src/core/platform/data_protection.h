#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace zorvek {

struct AppPaths;

// Protects secrets (tokens) at rest for the current OS user. A protected value is text-safe so it
// can sit in the JSON preferences: "zv" + a letter naming the scheme + a version + ":" + base64.
// Every scheme shares that family, so a value written by another scheme or a later version is
// still recognised as protected and fails to unprotect instead of being taken for a clear value.
class DataProtection {
public:
    virtual ~DataProtection() = default;

    // Throws DataProtectionError when the value cannot be protected (no usable key).
    virtual QByteArray protect(const QByteArray& plain) = 0;
    // Nothing for a value that is tampered with, truncated, of another scheme, or whose key is
    // gone; the reason goes to the log, never the value.
    virtual std::optional<QByteArray> unprotect(const QByteArray& stored) = 0;

    // True for any value of the protected family; false for a clear value kept by an older
    // version, which a caller reads as it is and protects at its next write.
    static bool isProtected(const QByteArray& stored);

protected:
    // "<prefix><base64 of sealed>": how every scheme stores what it sealed.
    static QByteArray wrap(QByteArrayView prefix, const QByteArray& sealed);
    // The sealed bytes of a value of this scheme (`prefix`), or nothing when the value is of
    // another scheme, is not protected at all or is not valid base64; the reason is logged.
    static std::optional<QByteArray> unwrap(QByteArrayView prefix, const QByteArray& stored);
    // Logs why a value cannot be unprotected (never the value) and gives nothing.
    static std::nullopt_t refuse(const char* why);
};

// The protection of this OS: DPAPI on Windows, a per-user key file in the data folder elsewhere.
std::unique_ptr<DataProtection> createSystemDataProtection(const AppPaths& paths);

} // namespace zorvek
