#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// The version service's answer: the newest build for the platform.
struct UpdateInfoModel {
    QString versionName;    // shown to the user
    qint64 versionCode = 0; // compared with the installed build number
    QString downloadUrl;    // where the installer is

    // Reads {"versionName": text, "versionCode": integer, "downloadUrl": text,
    // "releaseNotes"?: text or null}. "releaseNotes" is checked and not kept. A member missing or
    // of another type (a versionCode written as text or with a fraction) makes the whole answer
    // unusable: throws JsonDecodeError naming it.
    static UpdateInfoModel fromJson(const nlohmann::json& json);

    bool operator==(const UpdateInfoModel&) const = default;
};

// The version service's body as it came: pure, bytes in, answer out. An empty body, text that is
// not JSON, or an answer fromJson refuses throws JsonDecodeError.
UpdateInfoModel decodeUpdateInfo(QByteArrayView body);

} // namespace zorvek
