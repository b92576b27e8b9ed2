#pragma once

#include "json.h"
#include "standin_store.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace zorvek::standin {

// The installer the version service offers, kept in {data}/installers/, and its detached
// signature. The signature is Ed25519 (libsodium) over the text
//     "zorvek-installer-signature-v1\n" + publisher + "\n" + sha256 hex of the file + "\n"
// with a key pair made once per data folder ({data}/signing.key, mode 0600). The signature
// document "{file}.sig" holds publisher, algorithm "ed25519", publicKey, sha256 and signature
// (both keys and signature in standard base64).
class InstallerRepository {
public:
    // How the download misbehaves on purpose: the signature's state and whether the answer
    // leaves out Content-Length.
    enum class Signature { valid, invalid, wrongPublisher, missing };

    // Throws std::runtime_error when the key cannot be made or read.
    InstallerRepository(QString dataDir, QString publisher, StandinStore& store);

    // The default installer (a small script) under its default name, valid signature, with
    // Content-Length.
    void resetToDefault();
    // A new installer file; the name must be a plain file name. An error sentence otherwise.
    std::optional<QString> replace(const QString& fileName, const QByteArray& bytes);
    void setSignature(Signature signature);
    void setOmitLength(bool omit);

    QString fileName();
    bool omitLength();
    std::optional<QByteArray> bytes();
    // None when the signature is "missing" or there is no file.
    std::optional<Json> signatureDocument();
    // For GET /admin/installer.
    Json describe(const QString& origin);
    QByteArray publicKey() const { return m_publicKey; }
    const QString& publisher() const { return m_publisher; }

    static std::optional<Signature> signatureFromName(const QString& name);

private:
    Json options();
    void saveOptions(const Json& options);
    QString installerPath(const QString& fileName) const;

    QString m_dataDir;
    QString m_publisher;
    StandinStore& m_store;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
};

} // namespace zorvek::standin
