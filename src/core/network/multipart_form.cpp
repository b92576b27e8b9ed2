#include "core/network/multipart_form.h"

#include <QStringList>

namespace zorvek {

QString MultipartForm::toString() const {
    QStringList parts;
    parts.reserve(fields.size());
    for (const auto& [name, value] : fields)
        parts << name + u'=' + value;
    return QStringLiteral("FormData(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace zorvek
