#pragma once

#include "core/platform/data_protection.h"

#include <QString>

#include <memory>
#include <mutex>

namespace zorvek {

// XSalsa20-Poly1305 (libsodium secretbox) with a fresh random nonce per value and one random
// 32-byte key per user, kept in a key file that only its owner may read. Values read "zvs1:" +
// base64(nonce | tag | ciphertext).
//
// The key file is created on the first protect(), never by unprotect(): without a key nothing was
// protected. It is written to a private temporary file and hard-linked into place, so it appears
// complete or not at all and two processes starting together end up sharing one key.
// Loading checks the file: a key file that others may read is set back to 0600 with a warning;
// one that is not a regular file, belongs to another user or does not hold exactly 32 bytes is an
// error (protect throws, unprotect fails). Such a file is never replaced automatically: it stays
// for whoever looks into it, and moving it away lets the next protect() create a new key.
class SodiumDataProtection final : public DataProtection {
public:
    explicit SodiumDataProtection(QString keyFilePath);
    ~SodiumDataProtection() override;

    SodiumDataProtection(const SodiumDataProtection&) = delete;
    SodiumDataProtection& operator=(const SodiumDataProtection&) = delete;

    QByteArray protect(const QByteArray& plain) override;
    std::optional<QByteArray> unprotect(const QByteArray& stored) override;

    const QString& keyFilePath() const { return m_keyPath; }

private:
    struct Key;

    // Loads (and with `create`, first makes) the key once; throws DataProtectionError.
    const Key& key(bool create);

    QString m_keyPath;
    std::mutex m_mutex;
    std::unique_ptr<Key> m_key;
};

} // namespace zorvek
