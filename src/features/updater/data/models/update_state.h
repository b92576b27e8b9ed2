#pragma once

#include "features/updater/data/models/update_info_model.h"

#include <QString>

#include <optional>

namespace zorvek {

// Where the update flow is: idle (nothing known, or dismissed), checking, available (a newer build
// is offered), upToDate, downloading, readyToInstall (downloaded; the installer is being started)
// or error (the download or the start failed).
enum class UpdateStatus { idle, checking, available, upToDate, downloading, readyToInstall, error };

// The update flow's immutable state. copyWith keeps every field not given; the optional fields
// are cleared by their flags.
struct UpdateState {
    struct Changes {
        std::optional<UpdateStatus> status;
        std::optional<UpdateInfoModel> info;
        std::optional<double> progress;
        std::optional<QString> downloadedFile;
        std::optional<QString> errorMessage;
        bool clearInfo = false;
        bool clearDownloadedFile = false;
        bool clearError = false;
    };

    UpdateStatus status = UpdateStatus::idle;
    std::optional<UpdateInfoModel> info;
    double progress = 0.0; // 0.0 to 1.0
    std::optional<QString> downloadedFile;
    std::optional<QString> errorMessage;

    UpdateState copyWith(Changes changes) const;

    bool operator==(const UpdateState&) const = default;
};

} // namespace zorvek
