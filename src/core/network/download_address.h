#pragma once

#include <QUrl>

namespace zorvek {

// Whether a file may be fetched from `url` (the address itself or a redirect's target): https
// with a host, or plain http only to this machine's loopback (127.0.0.0/8, ::1, "localhost"),
// where nobody on the way can change what arrives.
bool isPermittedDownloadAddress(const QUrl& url);

} // namespace zorvek
