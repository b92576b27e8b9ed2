/*
 * Checks CliTabReference::find, which turns a tab reference into an index or an error message. A
 * number is a 1-based position. Anything else must equal a tab id, in either case, or be the start
 * of exactly one id.
 */
#include "cli/cli_tab_reference.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Only the id matters to find; every other field keeps its default.
TabModel tab(const QString& id) {
    return TabModel{.tabId = id};
}

TEST(CliTabReferenceTest, FindsATabByPositionIdOrUniqueStartOfItsId) {
    const QList<TabModel> tabs = {tab(u"3f2a0c4e-1111-4000-8000-000000000001"_s),
                                  tab(u"3f2b9d10-2222-4000-8000-000000000002"_s),
                                  tab(u"a0b1c2d3-3333-4000-8000-000000000003"_s),
                                  tab(u"72240078-4444-4000-8000-000000000004"_s)};
    struct Case {
        QString reference;
        qsizetype index; // -1: refused
        QString error;
    };
    // "3" gives index 2. "a0b" gives index 2 as the only id starting so. "3f2" starts two ids and
    // is refused. "ffff" matches none, and a blank reference names no tab.
    const QList<Case> cases = {
        {u"1"_s, 0, {}},
        {u"3"_s, 2, {}},
        {u"0"_s, -1, u"There is no tab 0: the account has 4 tab(s)."_s},
        {u"5"_s, -1, u"There is no tab 5"_s},
        // An id that starts with digits is found by its first group; a short number stays a
        // position even where an id starts with it.
        {u"72240078"_s, 3, {}},
        {u"7"_s, -1, u"There is no tab 7"_s},
        {u"3f2b9d10-2222-4000-8000-000000000002"_s, 1, {}},
        {u"3F2B9D10-2222-4000-8000-000000000002"_s, 1, {}},
        {u"a0b"_s, 2, {}},
        {u"3f2"_s, -1, u"More than one tab's id starts with \"3f2\""_s},
        {u"ffff"_s, -1, u"No tab has the id \"ffff\"."_s},
        {u" "_s, -1, u"No tab was named."_s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.reference.toStdString());
        // find returns a variant holding a qsizetype index on success or a QString message on
        // refusal.
        const auto found = CliTabReference::find(tabs, test.reference);
        if (test.index >= 0) {
            ASSERT_TRUE(std::holds_alternative<qsizetype>(found))
                << std::get<QString>(found).toStdString();
            EXPECT_EQ(std::get<qsizetype>(found), test.index);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(found));
            EXPECT_TRUE(std::get<QString>(found).contains(test.error))
                << std::get<QString>(found).toStdString();
        }
    }
}

} // namespace
} // namespace zorvek
