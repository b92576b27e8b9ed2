/*
 * Renders an upload record as labelled text for diagnostics, listing its six fields in declaration
 * order through RecordText.
 */
#include "core/local/album_upload_record.h"

#include "core/local/record_text.h"

namespace zorvek {

QString AlbumUploadRecord::toString() const {
    return RecordText(u"AlbumUploadRecord")
        .field(u"filePath", filePath)
        .field(u"tabId", tabId)
        .field(u"eventTarget", eventTarget)
        .field(u"status", status)
        .field(u"uploadedAt", uploadedAt)
        .field(u"errorMessage", errorMessage)
        .text();
}

} // namespace zorvek
