#pragma once

#include "features/user/models/upload_resolution.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace zorvek {

// An album's settings as far as uploading cares: which size its photos are stored at.
struct EventDetail {
    UploadResolution uploadResolution;

    // Reads a whole album settings answer body: its "data" must be an object with a text "id"
    // and an "upload_resolution" holding all five options ("original" is checked, not kept).
    // Throws JsonDecodeError.
    static EventDetail fromAnswer(const nlohmann::json& body);

    // The longest edge of the first selected option, large to mini (3600, 2400, 1200, 640);
    // absent when none is selected ("original"): photos go up unchanged.
    std::optional<int> maxDimension() const {
        if (uploadResolution.large.selected)
            return 3600;
        if (uploadResolution.medium.selected)
            return 2400;
        if (uploadResolution.small.selected)
            return 1200;
        if (uploadResolution.mini.selected)
            return 640;
        return std::nullopt;
    }

    QString toString() const {
        const auto limit = maxDimension();
        return QStringLiteral("EventDetail(maxDimension: %1)")
            .arg(limit ? QString::number(*limit) : QStringLiteral("null"));
    }

    bool operator==(const EventDetail&) const = default;
};

} // namespace zorvek
