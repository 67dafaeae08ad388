#include "veltrana-base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using veltrana::base::err;
using veltrana::base::Result;

namespace {
Result<int, std::string> half(int v) {
    if (v % 2) return err(std::string("odd"));
    return v / 2;
}
}  // namespace

TEST(Result, CarriesValueOrError) {
    auto a = half(4);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a, 2);
    auto b = half(3);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), "odd");
    EXPECT_EQ(b.value_or(-1), -1);
}

TEST(Result, MoveOnlyValuesAndVoid) {
    Result<std::unique_ptr<int>, std::string> p = std::make_unique<int>(7);
    auto owned = std::move(p).value();
    EXPECT_EQ(*owned, 7);
    Result<void, std::string> done;
    EXPECT_TRUE(done.ok());
    Result<void, std::string> failed = err(std::string("no"));
    EXPECT_EQ(failed.error(), "no");
}
