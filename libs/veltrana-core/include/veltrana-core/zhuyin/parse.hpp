#pragma once
// Typed zhuyin keys split into syllables for the preedit and the dictionary
// lookups. Keys that join no syllable are kept apart as the rest, which the
// preedit shows after all syllables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-core/zhuyin/keys.hpp"

namespace veltrana::core::zhuyin {

// One finished syllable, or a separator (all three texts "'").
struct ZhuyinSegment {
    std::string pinyin;
    std::string zhuyin;  // bopomofo with its tone mark, the first-tone mark left out
    std::string keys;
    bool toned = false;
    std::uint8_t tone = 0;  // 1..5 when toned
    bool closed = false;    // a tone ended the syllable; always true for a separator

    bool is_separator() const { return pinyin == "'"; }
    friend bool operator==(const ZhuyinSegment&, const ZhuyinSegment&) = default;
};

struct ZhuyinParse {
    std::vector<ZhuyinSegment> segments;
    std::string rest;
    std::string pinyin;      // the syllables' pinyin joined with "'"
    std::size_t cursor = 0;  // byte offset into the preedit text

    // The zhuyin texts of all segments followed by the rest.
    std::string preedit() const;
};

// Maps the byte cursor in the typed keys to the bopomofo preedit while the
// segments are produced.
struct CursorTracker {
    std::size_t key_cursor = 0;
    std::size_t preedit_length = 0;
    bool found = false;
    std::size_t found_cursor = 0;
};

void track_cursor(CursorTracker& tracker, std::size_t start, std::string_view keys, std::string_view bopomofo);

// Appends the finished syllable `state` whose keys began at `start`.
void finish_syllable(const Syllable& state, std::size_t start, CursorTracker& tracker,
                     std::vector<ZhuyinSegment>& segments);

// The segments, rest and pinyin fields of a parse (cursor 0).
ZhuyinParse build_parse(std::vector<ZhuyinSegment> segments, std::string rest);

// Never fails; `cursor` is a byte offset into `keys`.
ZhuyinParse parse_keys(std::string_view keys, std::size_t cursor);

}  // namespace veltrana::core::zhuyin
