#pragma once

#include "json.h"
#include "store_records.h"

#include <QString>

namespace zorvek::standin {

// The "upload_resolution" object of a profile or an album's settings: the five sizes, with
// `selected` true for the chosen one only ("original" selects none of the four limits).
Json uploadResolutionJson(const QString& selected);

// The profile document "/user/single" answers with for an account: every nested document the
// client checks, with the account's names and e-mail address. `origin` is the stand-in's own
// address, under which the profile photo is served.
Json profileDocument(const AccountRecord& account, const QString& origin);

} // namespace zorvek::standin
