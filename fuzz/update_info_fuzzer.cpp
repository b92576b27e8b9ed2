// Any bytes as the version service's answer. Reading ends in an answer or in JsonDecodeError,
// never in anything else; an answer written back as the service writes it reads back equal.
#include "core/network/json_decode_error.h"
#include "features/updater/data/models/update_info_model.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

using namespace zorvek;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UpdateInfoModel info;
    if (!fuzz::returnsOrRaises<JsonDecodeError>("decodeUpdateInfo", [&] {
            info = decodeUpdateInfo(QByteArrayView(data, static_cast<qsizetype>(size)));
        }))
        return 0;
    const std::string written = nlohmann::json{
        {"versionName", info.versionName.toStdString()},
        {"versionCode", info.versionCode},
        {"downloadUrl", info.downloadUrl.toStdString()},
        {"releaseNotes", nullptr}}.dump();
    UpdateInfoModel again;
    fuzz::check(
        fuzz::returnsOrRaises<JsonDecodeError>(
            "decodeUpdateInfo (again)", [&] { again = decodeUpdateInfo(QByteArrayView(written)); }),
        "a written answer does not read back", QString::fromStdString(written));
    fuzz::check(again == info, "a written answer reads back as another",
                QString::fromStdString(written));
    return 0;
}
