// Any bytes as the body of a gateway answer, through what every call does with it (decode it,
// find the server's message, write its log line) and then through each call's reader: the
// profile, a page of the album listing, the search's hits, a created id, an album's settings.
// Each reader returns or raises JsonDecodeError, never anything else. The profile's dates,
// encoded again, read back as the same instants.
#include "core/network/json_decode_error.h"
#include "core/network/log_json.h"
#include "core/network/response_body.h"
#include "features/events/data/album_answers.h"
#include "features/uploader/data/event_detail.h"
#include "features/user/data/profile_answer.h"
#include "features/user/models/log_model.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>

using namespace zorvek;

namespace {

template <typename Read>
bool reads(const char* reader, Read&& read) {
    return fuzz::returnsOrRaises<JsonDecodeError>(reader, std::forward<Read>(read));
}

// The profile's "log" dates, when they read: written as the profile's own toJson writes them and
// read again, they are the same instants.
void checkDatesRoundTrip(const nlohmann::json& body) {
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object() ||
        !body["data"].contains("log"))
        return;
    LogModel dates;
    if (!reads("LogModel::fromJson", [&] { dates = LogModel::fromJson(body["data"]["log"]); }))
        return;
    const nlohmann::json encoded = dates.toJson();
    LogModel again;
    fuzz::check(reads("LogModel::fromJson (again)", [&] { again = LogModel::fromJson(encoded); }),
                "written dates do not read back",
                QString::fromStdString(
                    encoded.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    fuzz::check(again == dates, "written dates read back as other instants",
                QString::fromStdString(encoded.dump()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    nlohmann::json body;
    fuzz::returnsOrRaises<>("decodeResponseBody", [&] { body = decodeResponseBody(bytes); });
    fuzz::returnsOrRaises<>("serverMessage", [&] { (void)serverMessage(body); });
    fuzz::returnsOrRaises<>("jsonForLog", [&] { (void)jsonForLog(body); });

    reads("readProfileAnswer", [&] { (void)readProfileAnswer(body); });
    reads("albumAnswers::readPage", [&] { (void)albumAnswers::readPage(body); });
    reads("albumAnswers::readHits", [&] { (void)albumAnswers::readHits(body); });
    reads("albumAnswers::readCreatedId", [&] { (void)albumAnswers::readCreatedId(body); });
    reads("EventDetail::fromAnswer", [&] { (void)EventDetail::fromAnswer(body); });
    checkDatesRoundTrip(body);
    return 0;
}
