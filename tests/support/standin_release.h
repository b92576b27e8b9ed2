#pragma once

#include "support/standin_admin.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek::test {

// The stand-in's release and installer for one test: what the test changes through it is put
// back as it was when the scope ends, so tests after it see the stack's own release.
class StandinReleaseScope {
public:
    explicit StandinReleaseScope(StandinAdmin& admin);
    ~StandinReleaseScope();
    StandinReleaseScope(const StandinReleaseScope&) = delete;
    StandinReleaseScope& operator=(const StandinReleaseScope&) = delete;

    // PUT /admin/version with these members.
    void setRelease(const nlohmann::json& changes);
    // PUT /admin/installer: a new installer file.
    void putInstaller(const QString& fileName, const QByteArray& bytes);
    // PUT /admin/installer/options: "signature" and "omitLength".
    void setInstallerOptions(const nlohmann::json& options);

    // An installer script that writes "installed" into `markerPath` and exits.
    static QByteArray markerInstaller(const QString& markerPath);

private:
    StandinAdmin& m_admin;
    nlohmann::json m_release;
    nlohmann::json m_installer;
    QByteArray m_installerBytes;
};

} // namespace zorvek::test
