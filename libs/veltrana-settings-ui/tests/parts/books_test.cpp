/*
 * Pins the totals at which book_for_total changes title, with both sides of the 16'000 step.
 */
#include "veltrana-settings-ui/books.hpp"

#include <gtest/gtest.h>

namespace veltrana::settings_ui::books {
namespace {

TEST(Books, TableBounds) {
    EXPECT_EQ(book_for_total(0).book.title, "道德经");
    EXPECT_EQ(book_for_total(15'999).book.title, "道德经");
    EXPECT_EQ(book_for_total(16'000).book.title, "论语");
    EXPECT_EQ(book_for_total(999'999).book.title, "西游记");
    EXPECT_EQ(book_for_total(5'000'000).book.title, "平凡的世界");
    // The first title lasts to 15'999 but is half done at 2'500, so the ratio is not measured
    // against the title's whole range.
    EXPECT_DOUBLE_EQ(book_for_total(2'500).ratio, 0.5);
}

}  // namespace
}  // namespace veltrana::settings_ui::books
