#pragma once

#include <QByteArray>
#include <QStringView>

namespace zorvek::s3 {

// Percent-encodes UTF-8 text the way SigV4 and S3 want it: every byte but the unreserved
// characters A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex), so a space is %20 and "+" is %2B.
// With `keepSlash`, "/" stays as it is (an object key's segments); otherwise it is %2F.
QByteArray uriEncode(QStringView text, bool keepSlash = false);

} // namespace zorvek::s3
