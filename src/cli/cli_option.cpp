/*
 * Keeps every command option in one static list; flags have no value name, so takesValue is false
 * for password-stdin, json and follow.
 */
#include "cli/cli_option.h"

namespace zorvek {

using namespace Qt::StringLiterals;

const QList<CliOption>& CliOption::all() {
    static const QList<CliOption> options = {
        {u"email"_s, u"EMAIL"_s, u"The account's email address (asked for when left out)."_s},
        {u"password-stdin"_s,
         {},
         u"Read the password from standard input instead of asking for it."_s},
        {u"search"_s, u"TEXT"_s, u"Only the albums that match the text."_s},
        {u"album"_s, u"ID"_s, u"The album's id, as the albums command lists it."_s},
        {u"section"_s, u"ID"_s, u"The id of a section of that album."_s},
        {u"json"_s, {}, u"Write the result as JSON."_s},
        {u"follow"_s,
         {},
         u"Keep watching the folder and uploading until interrupted (Ctrl-C), then stop once "
         "the running uploads have finished."_s},
    };
    return options;
}

// Linear search by exact long name. An unknown name gives nullptr, and a found pointer points into
// the static list, so it stays valid for the program's life.
const CliOption* CliOption::find(const QString& name) {
    for (const CliOption& option : all()) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

} // namespace zorvek
