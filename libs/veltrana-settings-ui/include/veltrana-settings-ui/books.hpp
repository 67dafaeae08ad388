#pragma once
// The reading scale of the usage pages: the book whose length a count of
// typed characters comes closest to reaching, from a fixed table of ten.

#include <cstdint>
#include <string_view>

namespace veltrana::settings_ui::books {

struct Book {
    std::string_view title;
    std::uint64_t length = 0;  // characters
};

struct BookForTotal {
    Book book;
    double ratio = 0;  // total / length
};

// The last book of the table whose lower bound the total reaches (the
// shortest below the second bound).
BookForTotal book_for_total(std::uint64_t total);

}  // namespace veltrana::settings_ui::books
