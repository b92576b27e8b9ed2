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
    // gone; the reason goes to the log, never the value. Throws KeyringUnreachableError for a
    // reference into the desktop's keyring when this protection cannot reach one.
    virtual std::optional<QByteArray> unprotect(const QByteArray& stored) = 0;
    // Removes what a protected value refers to outside itself (a keyring entry) once the value
    // is no longer kept. Schemes that hold everything in the value itself have nothing to do.
    // Never throws: a failure is logged.
    virtual void discard(const QByteArray& stored);

    // True for any value of the protected family; false for a clear value kept by an older
    // version, which a caller reads as it is and protects at its next write.
    static bool isProtected(const QByteArray& stored);
    // True for a value that only names an entry in the desktop's keyring.
    static bool isKeyringReference(const QByteArray& stored);

protected:
    static constexpr QByteArrayView keyringPrefix = "zvk1:";

    // "<prefix><base64 of sealed>": how every scheme stores what it sealed.
    static QByteArray wrap(QByteArrayView prefix, const QByteArray& sealed);
    // The sealed bytes of a value of this scheme (`prefix`), or nothing when the value is of
    // another scheme, is not protected at all or is not valid base64; the reason is logged.
    static std::optional<QByteArray> unwrap(QByteArrayView prefix, const QByteArray& stored);
    // Logs why a value cannot be unprotected (never the value) and gives nothing.
    static std::nullopt_t refuse(const char* why);
};

// The protection of this OS: DPAPI on Windows; on Linux the desktop's keyring when the session
// bus offers a Secret Service, else a per-user key file in the data folder.
std::unique_ptr<DataProtection> createSystemDataProtection(const AppPaths& paths);

} // namespace zorvek
