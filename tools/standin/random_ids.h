#pragma once

#include <QByteArray>
#include <QString>

namespace zorvek::standin {

// 24 lower-case hexadecimal digits, the form the service gives its documents' ids.
QString newObjectId();

// `bytes` bytes from the system's secure source, base64url without padding.
QByteArray randomToken(int bytes);

} // namespace zorvek::standin
