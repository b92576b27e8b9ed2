/*
 * Checks how AsyncValue<int> carries an earlier value forward and how it stores failures.
 * withPrevious keeps the previous data on a loading or error result but not on a new data result,
 * and it never adds an error. An error value keeps its exception_ptr together with a message a
 * screen can show. When the thrown object is not a std::exception, that message is a fixed
 * fallback sentence.
 */
#include "core/async/async_value.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zorvek;

namespace {

using Value = AsyncValue<int>;

TEST(AsyncValueTest, LoadingAndErrorCarryThePreviousValueDataDoesNot) {
    const Value data = Value::data(7);
    const Value failed = Value::error(std::make_exception_ptr(std::runtime_error("Offline.")));

    // Each case states what next.withPrevious(previous) should produce; expected points at the
    // value that should be carried, and nullptr means no value is carried.
    const struct {
        const char* name;
        Value next;
        Value previous;
        Value::Kind kind;
        const int* expected;
    } cases[] = {
        {"loading after data", Value::loading(), data, Value::Kind::loading, data.value()},
        {"error after data", failed, data, Value::Kind::error, data.value()},
        {"loading after an error that carried data", Value::loading(), failed.withPrevious(data),
         Value::Kind::loading, data.value()},
        {"loading after loading without data", Value::loading(), Value::loading(),
         Value::Kind::loading, nullptr},
        {"data after data", Value::data(8), data, Value::Kind::data, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value result = c.next.withPrevious(c.previous);
        EXPECT_EQ(result.kind(), c.kind);
        // Only the "data after data" case has kind data, and there the new value 8 must win over
        // the earlier 7.
        if (c.kind == Value::Kind::data) {
            EXPECT_EQ(*result.value(), 8);
        } else if (c.expected) {
            ASSERT_NE(result.value(), nullptr);
            EXPECT_EQ(*result.value(), *c.expected);
        } else {
            EXPECT_EQ(result.value(), nullptr);
        }
        // The error survives being carried forward; carrying never invents one.
        EXPECT_EQ(result.error() != nullptr, c.kind == Value::Kind::error);
    }
}

TEST(AsyncValueTest, AnErrorKeepsTheExceptionAndItsSentence) {
    const auto exception = std::make_exception_ptr(std::invalid_argument("No such album."));
    const Value failed = Value::error(exception);
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(failed.error()->message, QStringLiteral("No such album."));
    EXPECT_THROW(std::rethrow_exception(failed.error()->exception), std::invalid_argument);

    // Something that is not a std::exception still gets a sentence a screen can show.
    const Value odd = Value::error(std::make_exception_ptr(42));
    // The thrown int has no what(), so the generic sentence is used in its place.
    EXPECT_EQ(odd.error()->message, QStringLiteral("Something went wrong. Please try again."));
}

} // namespace
