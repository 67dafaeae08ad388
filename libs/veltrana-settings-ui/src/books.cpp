/*
 * Finds the book a character total is measured against by scanning a fixed table, and returns it
 * with the total divided by its length.
 */
#include "veltrana-settings-ui/books.hpp"

#include <array>

namespace veltrana::settings_ui::books {

namespace {

struct Row {
    std::uint64_t from;
    Book book;
};

constexpr std::array<Row, 10> table{{
    {0, {"道德经", 5'000}},
    {16'000, {"论语", 16'000}},
    {25'000, {"小王子", 25'000}},
    {60'000, {"边城", 60'000}},
    {120'000, {"活着", 120'000}},
    {250'000, {"围城", 250'000}},
    {640'000, {"三国演义", 640'000}},
    {730'000, {"红楼梦", 730'000}},
    {820'000, {"西游记", 820'000}},
    {1'000'000, {"平凡的世界", 1'000'000}},
}};

}  // namespace

BookForTotal book_for_total(std::uint64_t total) {
    Book book = table.front().book;
    for (const Row& row : table) {
        // Rows ascend by `from`, so the last match wins: 20,000 stops at the 16,000 row, ratio
        // 1.25.
        if (total >= row.from) book = row.book;
    }
    return {book, static_cast<double>(total) / static_cast<double>(book.length)};
}

}  // namespace veltrana::settings_ui::books
