// Any bytes as the preferences file. Reading ends in values or in the reason the file is set
// aside, never in an exception; values written as the store writes them read back equal, so a
// preference that loaded once survives the next save.
#include "core/platform/preferences_file.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <variant>

using namespace zorvek;

namespace {

std::variant<PreferencesStore::Values, QString> read(const QByteArray& bytes) {
    std::variant<PreferencesStore::Values, QString> result;
    fuzz::returnsOrRaises<>("preferencesFile::read",
                            [&] { result = preferencesFile::read(bytes); });
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto first =
        read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const auto* values = std::get_if<PreferencesStore::Values>(&first);
    if (values == nullptr)
        return 0;
    QByteArray written;
    fuzz::returnsOrRaises<>("preferencesFile::write",
                            [&] { written = preferencesFile::write(*values); });
    const auto again = read(written);
    if (const auto* reason = std::get_if<QString>(&again))
        fuzz::fail("written preferences do not read back", *reason + u'\n' + written);
    fuzz::check(std::get<PreferencesStore::Values>(again) == *values,
                "written preferences read back as other values", QString::fromUtf8(written));
    return 0;
}
