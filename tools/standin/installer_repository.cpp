/*
 * Keeps one installer file on disk and its options as a JSON setting in StandinStore: the file
 * name, the signature mode and the omit-length flag. The constructor loads or creates an Ed25519
 * key pair, which signs the file on demand. replace writes the bytes atomically, deletes the
 * previous file when the name changes and records the new name. setSignature and setOmitLength
 * rewrite single fields. Every accessor re-reads the options from the store, so only the keys are
 * held in memory, and signatureDocument and describe read and hash the current file each time.
 */
#include "installer_repository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace zorvek::standin {

namespace {

// Used both for the default installer and whenever the stored options have no "fileName".
constexpr const char* defaultFileName = "ZorvekUploaderSetup.exe";
// StandinStore setting key under which the options JSON is saved.
constexpr const char* optionsKey = "installer";

// Maps each Signature value to the text stored in the options. setSignature walks this table to
// write a name and signatureFromName walks it to read one back.
constexpr std::array<std::pair<InstallerRepository::Signature, const char*>, 4> signatureNames{{
    {InstallerRepository::Signature::valid, "valid"},
    {InstallerRepository::Signature::invalid, "invalid"},
    {InstallerRepository::Signature::wrongPublisher, "wrongPublisher"},
    {InstallerRepository::Signature::missing, "missing"},
}};

QByteArray defaultInstaller() {
    return QByteArrayLiteral("#!/bin/sh\n"
                             "# Zorvek Uploader installer as the local development stack offers "
                             "it.\n"
                             "echo \"Zorvek Uploader installer (local stack)\"\n"
                             "exit 0\n");
}

// Rejects an empty name, one over 200 characters, "." and "..", any slash, backslash or colon, and
// names ending in ".sig". The file therefore stays directly inside installers/ and cannot clash
// with the signature URL, which is the file URL plus ".sig".
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name.size() <= 200 && name != u"." && name != u".." &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') &&
           !name.endsWith(QStringLiteral(".sig"));
}

// The exact bytes that get signed. A verifier must rebuild this text, with its trailing newline,
// from the publisher and the lowercase hex digest.
QByteArray signedText(const QString& publisher, const QByteArray& sha256Hex) {
    return "zorvek-installer-signature-v1\n" + publisher.toUtf8() + '\n' + sha256Hex + '\n';
}

} // namespace

InstallerRepository::InstallerRepository(QString dataDir, QString publisher, StandinStore& store)
    : m_dataDir(std::move(dataDir))
    , m_publisher(std::move(publisher))
    , m_store(store) {
    // libsodium must be initialised before any of the key or signing calls below.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // Created up front so that replace can write into installers/ without checking for the folder.
    QDir().mkpath(m_dataDir + QStringLiteral("/installers"));
    const QString keyPath = m_dataDir + QStringLiteral("/signing.key");
    QFile keyFile(keyPath);
    if (keyFile.exists()) {
        if (!keyFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + keyPath.toStdString());
        m_secretKey = keyFile.readAll();
        // A key file of any other length stops construction rather than being truncated or padded.
        if (m_secretKey.size() != crypto_sign_SECRETKEYBYTES)
            throw std::runtime_error(keyPath.toStdString() + " is not an Ed25519 secret key");
        m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        // The public key is derived from the stored secret key, so only the secret key is ever
        // saved.
        crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(m_publicKey.data()),
                                     reinterpret_cast<const unsigned char*>(m_secretKey.data()));
        return;
    }
    m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
    // There is no key file yet, so a fresh pair is made and only its secret key is persisted.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(m_publicKey.data()),
                        reinterpret_cast<unsigned char*>(m_secretKey.data()));
    // QSaveFile writes to a temporary file and replaces keyPath only on commit, so a failed write
    // leaves no partial key. The permissions are owner read and write only.
    QSaveFile out(keyPath);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(m_secretKey) != m_secretKey.size() || !out.commit())
        throw std::runtime_error("cannot write " + keyPath.toStdString());
}

// Exact, case-sensitive match against the names in signatureNames; any other text gives no value.
std::optional<InstallerRepository::Signature>
InstallerRepository::signatureFromName(const QString& name) {
    for (const auto& [value, text] : signatureNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

QString InstallerRepository::installerPath(const QString& fileName) const {
    return m_dataDir + QStringLiteral("/installers/") + fileName;
}

Json InstallerRepository::options() {
    const std::optional<std::string> saved = m_store.setting(optionsKey);
    // Parsing without exceptions yields a discarded value on bad JSON. That value, like a missing
    // setting, is not an object and falls back to the default options.
    Json document = saved ? Json::parse(*saved, nullptr, false) : Json();
    if (!document.is_object())
        document = {{"fileName", defaultFileName}, {"signature", "valid"}, {"omitLength", false}};
    return document;
}

void InstallerRepository::saveOptions(const Json& options) {
    m_store.setSetting(optionsKey, options.dump());
}

void InstallerRepository::resetToDefault() {
    // A failure in replace is thrown here instead of being returned. Afterwards signature and
    // omitLength are reset, while the fileName that replace just stored is kept.
    if (const auto problem = replace(QString::fromLatin1(defaultFileName), defaultInstaller()))
        throw std::runtime_error(problem->toStdString());
    Json document = options();
    document["signature"] = "valid";
    document["omitLength"] = false;
    saveOptions(document);
}

std::optional<QString> InstallerRepository::replace(const QString& fileName,
                                                    const QByteArray& bytes) {
    if (!isPlainFileName(fileName))
        return QStringLiteral("The installer needs a plain file name (no path, not ending in "
                              ".sig), not \"%1\"")
            .arg(fileName);
    // Read before writing, so the old file can be removed once the new one is committed.
    const QString previous = this->fileName();
    QSaveFile out(installerPath(fileName));
    // The write is atomic: on any failure the previous installer file and the stored options stay
    // as they were.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QStringLiteral("Cannot write the installer: %1").arg(out.errorString());
    // The old file is removed only when the name changed, so replacing under the same name keeps
    // the file just written.
    if (previous != fileName)
        QFile::remove(installerPath(previous));
    Json document = options();
    document["fileName"] = fileName.toStdString();
    saveOptions(document);
    return std::nullopt;
}

void InstallerRepository::setSignature(Signature signature) {
    Json document = options();
    // Each enum value appears once in signatureNames, so exactly one assignment happens.
    for (const auto& [value, text] : signatureNames) {
        if (value == signature)
            document["signature"] = text;
    }
    saveOptions(document);
}

void InstallerRepository::setOmitLength(bool omit) {
    Json document = options();
    document["omitLength"] = omit;
    saveOptions(document);
}

QString InstallerRepository::fileName() {
    const Json document = options();
    // Falls back to the default name when the options object has no fileName.
    return QString::fromStdString(document.value("fileName", std::string(defaultFileName)));
}

bool InstallerRepository::omitLength() {
    return options().value("omitLength", false);
}

// None when the file cannot be opened, for example when it was never written or has been removed.
std::optional<QByteArray> InstallerRepository::bytes() {
    QFile file(installerPath(fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A stored signature text that signatureFromName does not know gives no kind. Such a kind matches
// none of missing, wrongPublisher or invalid below, so a correctly signed document is produced.
std::optional<Json> InstallerRepository::signatureDocument() {
    const std::optional<Signature> kind =
        signatureFromName(QString::fromStdString(options().value("signature", "valid")));
    const std::optional<QByteArray> content = bytes();
    if (!content || kind == Signature::missing)
        return std::nullopt;

    // Lowercase hex of the file's SHA-256, used both in the signed text and in the document.
    const QByteArray sha256 =
        QCryptographicHash::hash(*content, QCryptographicHash::Sha256).toHex();
    const QString publisher =
        kind == Signature::wrongPublisher ? QStringLiteral("Someone Else Ltd") : m_publisher;
    const QByteArray text = signedText(publisher, sha256);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(text.constData()),
                         static_cast<unsigned long long>(text.size()),
                         reinterpret_cast<const unsigned char*>(m_secretKey.constData()));
    // Flipping the lowest bit of the first byte makes verification fail while the length and the
    // base64 form stay well formed.
    if (kind == Signature::invalid)
        signature[0] = static_cast<char>(signature[0] ^ 0x01);
    return Json{{"publisher", publisher.toStdString()},
                {"algorithm", "ed25519"},
                {"publicKey", m_publicKey.toBase64().toStdString()},
                {"sha256", sha256.toStdString()},
                {"signature", signature.toBase64().toStdString()}};
}

// size and sha256 are null when the file cannot be read. The URLs are built from origin and the
// stored file name whether or not the file exists.
Json InstallerRepository::describe(const QString& origin) {
    const std::optional<QByteArray> content = bytes();
    const QString url = origin + QStringLiteral("/downloads/") + fileName();
    return {{"fileName", fileName().toStdString()},
            {"size", content ? Json(content->size()) : Json(nullptr)},
            {"sha256", content ? Json(QCryptographicHash::hash(*content, QCryptographicHash::Sha256)
                                          .toHex()
                                          .toStdString())
                               : Json(nullptr)},
            {"url", url.toStdString()},
            {"signatureUrl", (url + QStringLiteral(".sig")).toStdString()},
            {"signature", options().value("signature", "valid")},
            {"omitLength", omitLength()},
            {"publisher", m_publisher.toStdString()},
            {"publicKey", m_publicKey.toBase64().toStdString()}};
}

} // namespace zorvek::standin
