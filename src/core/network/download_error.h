#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// A file download that did not complete: refused address, transport failure, a status outside
// 200 to 299, silence past the time-out, or a file that could not be written. The text is for the
// log.
class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace zorvek
