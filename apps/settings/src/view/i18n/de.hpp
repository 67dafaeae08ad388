#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view de = R"toml(
[meta]
name = "Deutsch"

[numbers]
thousands_separator = "."
decimal_separator = ","
myriad = "false"
unit_1 = "Tsd."
unit_2 = "Mio."
unit_3 = "Mrd."
compact = "{n} {unit}"
hanzi = "{n} Zeichen"
hanzi_large = "{n} {unit} Zeichen"
no_input_yet = "Noch nichts getippt; schau nach ein wenig Tippen wieder vorbei"
scale = "{total} insgesamt, etwa {ratio}-mal 《{book}》 (etwa {book_size})"
[timeline]
date = "{day}.{month}.{year}"
time = "{hour}:{minute} {half}"
am = "vorm."
pm = "nachm."
)toml";

}  // namespace veltrana::settings::view::texts_data
