#pragma once
// Reading theme values straight from JSON text in tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "veltrana-base/json/content.hpp"

namespace theme_test {

namespace json = veltrana::base::json;

// The reader's error message, or "ok" when it read.
template <class F>
std::string error_of(std::string_view text, F&& read) {
    auto content = json::parse(text);
    if (!content) return "parse: " + content.error().message;
    auto r = read(*content);
    if (r) return "ok";
    return r.error().message;
}

// The value read; a failure of the test when it does not read.
template <class F>
auto value_of(std::string_view text, F&& read) {
    auto content = json::parse(text);
    EXPECT_TRUE(content) << text;
    using T = typename decltype(read(*content))::value_type;
    if (!content) return T{};
    auto r = read(*content);
    EXPECT_TRUE(r) << text << ": " << (r ? std::string() : r.error().message);
    if (!r) return T{};
    return std::move(*r);
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* message;  // "ok" when the value reads
};

}  // namespace theme_test
