/*
 * Renders a deletion marker as labelled text for diagnostics, showing its path and tab.
 */
#include "core/local/app_deleted_file.h"

#include "core/local/record_text.h"

namespace zorvek {

QString AppDeletedFile::toString() const {
    return RecordText(u"AppDeletedFile").field(u"filePath", filePath).field(u"tabId", tabId).text();
}

} // namespace zorvek
