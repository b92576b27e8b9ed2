#include "core/platform/data_protection.h"

namespace zorvek {

bool DataProtection::isProtected(const QByteArray& stored) {
    // "zv", one lower-case scheme letter, one or more digits, ':'.
    if (stored.size() < 5 || !stored.startsWith("zv"))
        return false;
    const char scheme = stored.at(2);
    if (scheme < 'a' || scheme > 'z')
        return false;
    qsizetype at = 3;
    while (at < stored.size() && stored.at(at) >= '0' && stored.at(at) <= '9')
        ++at;
    return at > 3 && at < stored.size() && stored.at(at) == ':';
}

} // namespace zorvek
