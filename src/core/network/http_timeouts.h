#pragma once

#include <chrono>
#include <optional>

namespace zorvek {

// How long a request may wait, each absent for "no limit".
//   connect: from the moment the connection starts (not while the request waits in the
//            client's per-host queue) until it is up, TLS included.
//   receive: once connected, the longest silence between two signs of life of the exchange
//            (bytes written or read, headers arriving).
struct HttpTimeouts {
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> receive;
};

// The deadlines of the calls a user waits on: the gateway's and the sign-in service's (sign-in,
// password reset, token refresh, the providers' code exchange).
inline HttpTimeouts serviceTimeouts() {
    using namespace std::chrono_literals;
    return {.connect = 10s, .receive = 60s};
}

} // namespace zorvek
