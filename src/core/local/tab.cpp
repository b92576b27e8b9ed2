/*
 * Renders a Tab for diagnostics by chaining one RecordText field call per member, in declaration
 * order, and then taking the finished text.
 */
#include "core/local/tab.h"

#include "core/local/record_text.h"

namespace zorvek {

QString Tab::toString() const {
    return RecordText(u"Tab")
        .field(u"tabId", tabId)
        .field(u"accountId", accountId)
        .field(u"eventTarget", eventTarget)
        .field(u"watchedFolder", watchedFolder)
        .field(u"albumName", albumName)
        .field(u"sectionName", sectionName)
        .field(u"sectionId", sectionId)
        .field(u"createdAt", createdAt)
        .field(u"viewMode", viewMode)
        .text();
}

} // namespace zorvek
