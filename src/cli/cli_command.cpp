/*
 * Holds the table of every CLI command, built once on first use and handed out by reference. Each
 * entry's run points at a static handler of the account, tab or upload command classes.
 */
#include "cli/cli_command.h"

#include "cli/cli_account_commands.h"
#include "cli/cli_tab_commands.h"
#include "cli/cli_upload_commands.h"

namespace zorvek {

using namespace Qt::StringLiterals;

const QList<CliCommand>& cliCommands() {
    // Designated initializers leave unnamed fields at their defaults: no options, no positional
    // arguments (min and max 0) and needsUser true, so only login and logout run without a
    // signed-in user. status has a minimum of 0 and a maximum of 1, so its TAB is optional. add
    // takes TAB and at least one PATH with no upper limit, its two argument names covering both.
    // tab album lists album and section as both accepted and required.
    static const QList<CliCommand> commands = {
        {.name = u"login"_s,
         .synopsis = u"[--email EMAIL] [--password-stdin]"_s,
         .summary = u"Sign in with the account's email and password."_s,
         .options = {u"email"_s, u"password-stdin"_s},
         .needsUser = false,
         .run = &CliAccountCommands::login},
        {.name = u"logout"_s,
         .summary = u"Sign out and clear the account's tabs on this computer."_s,
         .needsUser = false,
         .run = &CliAccountCommands::logout},
        {.name = u"whoami"_s,
         .synopsis = u"[--json]"_s,
         .summary = u"Show who is signed in."_s,
         .options = {u"json"_s},
         .run = &CliAccountCommands::whoami},
        {.name = u"albums"_s,
         .synopsis = u"[--search TEXT] [--json]"_s,
         .summary = u"List the account's albums and their sections."_s,
         .options = {u"search"_s, u"json"_s},
         .run = &CliTabCommands::albums},
        {.name = u"tabs"_s,
         .synopsis = u"[--json]"_s,
         .summary = u"List the tabs: position, id and album."_s,
         .options = {u"json"_s},
         .run = &CliTabCommands::tabs},
        {.name = u"tab new"_s, .summary = u"Add a tab."_s, .run = &CliTabCommands::tabNew},
        {.name = u"tab album"_s,
         .synopsis = u"TAB --album ID --section ID"_s,
         .summary = u"Choose the album and section the tab uploads to."_s,
         .options = {u"album"_s, u"section"_s},
         .requiredOptions = {u"album"_s, u"section"_s},
         .argumentNames = {u"TAB"_s},
         .minArguments = 1,
         .maxArguments = 1,
         .run = &CliTabCommands::tabAlbum},
        {.name = u"tab folder"_s,
         .synopsis = u"TAB DIR"_s,
         .summary = u"Make DIR the tab's watch folder and add the photos in it."_s,
         .argumentNames = {u"TAB"_s, u"DIR"_s},
         .minArguments = 2,
         .maxArguments = 2,
         .run = &CliUploadCommands::tabFolder},
        {.name = u"add"_s,
         .synopsis = u"TAB PATH..."_s,
         .summary = u"Add photos and folders of photos to the tab, as a drop does."_s,
         .argumentNames = {u"TAB"_s, u"PATH"_s},
         .minArguments = 2,
         .maxArguments = CliCommand::anyArguments,
         .run = &CliUploadCommands::add},
        {.name = u"start"_s,
         .synopsis = u"TAB [--follow]"_s,
         .summary = u"Upload the tab's photos and wait until they are done; exit 1 when some "
                    "failed."_s,
         .options = {u"follow"_s},
         .argumentNames = {u"TAB"_s},
         .minArguments = 1,
         .maxArguments = 1,
         .run = &CliUploadCommands::start},
        {.name = u"retry"_s,
         .synopsis = u"TAB"_s,
         .summary = u"Upload the tab's failed photos again and wait until they are done."_s,
         .argumentNames = {u"TAB"_s},
         .minArguments = 1,
         .maxArguments = 1,
         .run = &CliUploadCommands::retry},
        {.name = u"status"_s,
         .synopsis = u"[TAB] [--json]"_s,
         .summary = u"Count each tab's photos by outcome and list the failed ones."_s,
         .options = {u"json"_s},
         .argumentNames = {u"TAB"_s},
         .maxArguments = 1,
         .run = &CliTabCommands::status},
    };
    // The reference stays valid for the whole program, since the list is a static local.
    return commands;
}

} // namespace zorvek
