/*
 * Builds each new UpdateState field by field from the old one and the given changes.
 */
#include "features/updater/data/models/update_state.h"

namespace zorvek {

namespace {

// A given value wins even over its clear flag; with nothing given, a set flag gives nullopt and
// otherwise the current value stays.
template <typename T>
std::optional<T> replaced(const std::optional<T>& current, std::optional<T> given, bool clear) {
    if (given)
        return given;
    return clear ? std::nullopt : current;
}

} // namespace

UpdateState UpdateState::copyWith(Changes changes) const {
    return UpdateState{
        .status = changes.status.value_or(status),
        .info = replaced(info, std::move(changes.info), changes.clearInfo),
        .progress = changes.progress.value_or(progress),
        .downloadedFile = replaced(downloadedFile, std::move(changes.downloadedFile),
                                   changes.clearDownloadedFile),
        .errorMessage = replaced(errorMessage, std::move(changes.errorMessage), changes.clearError),
    };
}

} // namespace zorvek
