/*
 * Resolves how a command names a tab: a 1-based position in the listing first, then an exact id,
 * then an id prefix that only one tab has, ignoring case. Each failure comes back as a sentence,
 * most ending with the listing hint. albumLabel formats a tab's album for listings.
 */
#include "cli/cli_tab_reference.h"

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

const QString listHint = u" \"zorvek-uploader-cli tabs\" lists them."_s;

QString noPosition(const QString& wanted, qsizetype tabCount) {
    return u"There is no tab %1: the account has %2 tab(s)."_s.arg(wanted).arg(tabCount) + listHint;
}

} // namespace

std::variant<qsizetype, QString> CliTabReference::find(const QList<TabModel>& tabs,
                                                       const QString& reference) {
    const QString wanted = reference.trimmed();
    if (wanted.isEmpty())
        return u"No tab was named."_s;
    bool isNumber = false;
    const qsizetype position = wanted.toLongLong(&isNumber);
    if (isNumber && position >= 1 && position <= tabs.size())
        return position - 1;
    // A number as long as an id's first group, beyond the listing, may be the start of an id:
    // ids can begin with digits ("72240078-…"). A shorter one is always a position.
    constexpr qsizetype idGroupLength = 8;
    // Numbers under eight characters are only positions: with 3 tabs, "12" fails here as a
    // position, while "12345678" goes on to be matched against id starts.
    if (isNumber && wanted.size() < idGroupLength)
        return noPosition(wanted, tabs.size());
    qsizetype found = -1;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].tabId.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
        if (tabs[i].tabId.startsWith(wanted, Qt::CaseInsensitive)) {
            if (found >= 0)
                return u"More than one tab's id starts with \"%1\"; give more of it."_s.arg(wanted);
            found = i;
        }
    }
    // A number that matched no id start is reported as a missing position, not a missing id.
    if (found < 0 && isNumber)
        return noPosition(wanted, tabs.size());
    if (found < 0)
        return u"No tab has the id \"%1\"."_s.arg(wanted) + listHint;
    return found;
}

QString CliTabReference::albumLabel(const TabModel& tab) {
    const QString album = tab.albumName.value_or(QString());
    // A name alone is not enough; the event target must be set too.
    if (album.isEmpty() || tab.eventTarget.value_or(QString()).isEmpty())
        return u"(no album)"_s;
    const QString section = tab.sectionName.value_or(QString());
    return section.isEmpty() ? album : album + u" / "_s + section;
}

} // namespace zorvek
