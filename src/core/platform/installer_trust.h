#pragma once

#include <QByteArray>
#include <QString>

namespace zorvek {

// What an installer must carry before it is started: a signature by the configured publisher
// and, where the signature is detached (Linux), one that verifies with the configured Ed25519
// public key (32 raw bytes; empty when the configuration has none, which fails every check).
struct InstallerTrust {
    QString expectedPublisher;
    QByteArray publicKey;
};

} // namespace zorvek
