/*
 * Renders an UploadRecord as diagnostic text through RecordText, passing each member as a labelled
 * field in declaration order.
 */
#include "core/local/upload_record.h"

#include "core/local/record_text.h"

namespace zorvek {

QString UploadRecord::toString() const {
    return RecordText(u"UploadRecord")
        .field(u"filePath", filePath)
        .field(u"tabId", tabId)
        .field(u"fileName", fileName)
        .field(u"status", status)
        .field(u"detectedAt", detectedAt)
        .field(u"uploadedAt", uploadedAt)
        .field(u"errorMessage", errorMessage)
        .text();
}

} // namespace zorvek
