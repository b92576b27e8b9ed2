#pragma once

#include <stdexcept>

namespace zorvek {

// The account's storage allowance is used up: the gateway refused a media link with this very
// sentence. The upload queue stops asking for slots when it sees it.
class StorageLimitExceededException : public std::runtime_error {
public:
    static constexpr const char* messageText = "upload media limitation has been reached";

    StorageLimitExceededException()
        : std::runtime_error(messageText) {}
};

} // namespace zorvek
