#pragma once

#include "core/platform/data_protection.h"

#include <QString>

#include <chrono>
#include <memory>

namespace zorvek {

// Keeps each protected value in the desktop's Secret Service (GNOME Keyring, KWallet) through
// QtKeychain. What the caller stores is "zvk1:" + base64 of the entry's name, never the value.
// Every protect() makes an entry under a new random name; discard() removes the entry a
// reference names, so a caller that replaces a value discards the one it replaced.
//
// Values of another scheme (the key file used before the keyring, or where none was reachable)
// are still read through `previous`, which is how stored sessions move into the keyring at
// their next write.
//
// The calls are synchronous for the caller but never wait longer than `deadline`: QtKeychain's
// jobs run on a thread of their own, and a keyring that is locked behind a prompt nobody
// answers, or that does not answer at all, makes protect() throw and unprotect() give nothing
// after the deadline. While such a call is still outstanding, later calls fail at once: the
// keychain library runs its jobs one after the other, so they would only wait behind it.
class KeyringDataProtection final : public DataProtection {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{5000};

    // `service` groups the entries in the keyring (the name a keyring manager shows).
    KeyringDataProtection(QString service, std::unique_ptr<DataProtection> previous,
                          std::chrono::milliseconds deadline = defaultDeadline);
    ~KeyringDataProtection() override;

    KeyringDataProtection(const KeyringDataProtection&) = delete;
    KeyringDataProtection& operator=(const KeyringDataProtection&) = delete;

    // Throws DataProtectionError when the keyring refuses the entry or does not answer in time.
    QByteArray protect(const QByteArray& plain) override;
    std::optional<QByteArray> unprotect(const QByteArray& stored) override;
    void discard(const QByteArray& stored) override;

    // True when the session bus has a Secret Service, running or ready to be started by the bus.
    static bool isServiceAvailable(std::chrono::milliseconds deadline = defaultDeadline);

    // The service name under which the program keeps its entries.
    static QString defaultService();

private:
    QString m_service;
    std::unique_ptr<DataProtection> m_previous;
    std::chrono::milliseconds m_deadline;
};

} // namespace zorvek
