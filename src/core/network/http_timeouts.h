#pragma once

#include <chrono>
#include <optional>

namespace zorvek {

// How long a request may wait, each absent for "no limit".
//   connect: from sending until the connection (TLS included) is up.
//   receive: once connected, the longest silence between two signs of life of the exchange
//            (bytes written or read, headers arriving).
struct HttpTimeouts {
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> receive;
};

} // namespace zorvek
