#pragma once

// What every parser target checks besides "no crash": a parser ends in a value or in one of the
// error types its contract names, and a value encoded again reads back equal. Anything else
// aborts, so libFuzzer keeps the input as a finding.
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace zorvek::fuzz {

[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
                 qUtf8Printable(detail));
    std::abort();
}

inline void check(bool holds, const char* what, const QString& detail = {}) {
    if (!holds)
        fail(what, detail);
}

// Runs `parse`; the error types `Allowed...` are its contract and end the input quietly, any
// other exception aborts with its type and text. Answers whether `parse` returned.
template <typename... Allowed, typename Parse>
bool returnsOrRaises(const char* parser, Parse&& parse) {
    try {
        parse();
        return true;
    } catch (const std::exception& error) {
        if ((... || (dynamic_cast<const Allowed*>(&error) != nullptr)))
            return false;
        std::fprintf(stderr, "fuzz check failed: %s raised %s: %s\n", parser, typeid(error).name(),
                     error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "fuzz check failed: %s raised something that is no exception\n",
                     parser);
        std::abort();
    }
}

// The program's log lines would cost most of each run and bury libFuzzer's own output; the code
// that formats them still runs.
inline void silenceLogs() {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

} // namespace zorvek::fuzz
