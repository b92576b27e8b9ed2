#pragma once

#include "core/network/http_client.h"
#include "support/local_stack.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek::test {

// The stand-in's admin interface on the running local stack (tools/standin/README.md). Every
// call waits for its answer and throws std::runtime_error when the stand-in refuses it.
class StandinAdmin {
public:
    explicit StandinAdmin(const LocalStack& stack);

    nlohmann::json call(const QByteArray& method, const QString& path,
                        const nlohmann::json& body = nullptr);
    // The same with a body of raw bytes (PUT /installer).
    nlohmann::json callWithBytes(const QByteArray& method, const QString& path,
                                 const QByteArray& bytes);

    nlohmann::json state() { return call("GET", QStringLiteral("/state")); }
    // The account's albums as the stand-in keeps them, newest first.
    nlohmann::json albumsOf(const QString& uid);
    // The media registered for the account in the album, each with "originalFilename",
    // "sectionId", "s3Link", ...
    nlohmann::json mediaOf(const QString& uid, const QString& albumId);

    // Adds a fault and returns its id.
    int addFault(const nlohmann::json& fault);
    void removeFault(int id);

private:
    nlohmann::json send(const QByteArray& method, const QString& path,
                        const QByteArray& contentType, const QByteArray& body);

    QString m_adminUrl;
    QByteArray m_token;
    HttpClient m_client;
};

// A fault that is removed again when the scope ends.
class ScopedFault {
public:
    ScopedFault(StandinAdmin& admin, const nlohmann::json& fault)
        : m_admin(admin)
        , m_id(admin.addFault(fault)) {}
    ~ScopedFault() {
        try {
            m_admin.removeFault(m_id);
        } catch (...) {
            // A fault with "times" may be used up and gone already.
        }
    }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

    int id() const { return m_id; }

private:
    StandinAdmin& m_admin;
    int m_id;
};

} // namespace zorvek::test
