/*
 * Splits a run of typed keys into bopomofo syllables and translates the cursor from a byte offset
 * in the keys to one in the shown text. parse_keys feeds each character to one open Syllable and
 * closes it through finish_syllable when a character does not fit. Characters that belong to no
 * syllable are gathered in rest, which is shown after all segments. The CursorTracker adds up the
 * bytes shown so far, so segments must reach track_cursor in the order in which they are shown.
 */
#include "veltrana-core/zhuyin/parse.hpp"

#include <optional>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::zhuyin {

namespace {

// Bytes of the first `chars` characters of `text`.
std::size_t leading_bytes(std::string_view text, std::size_t chars) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < chars && pos < text.size(); ++i) {
        pos += base::text::decode_utf8(text, pos).length;
    }
    return pos;
}

}  // namespace

std::string ZhuyinParse::preedit() const {
    std::string out;
    for (const auto& s : segments) out += s.zhuyin;
    out += rest;
    return out;
}

// A cursor at the very start of a segment is left to whatever comes before it; one at the end
// belongs to this segment.
void track_cursor(CursorTracker& tracker, std::size_t start, std::string_view keys, std::string_view bopomofo) {
    auto cursor = tracker.key_cursor;
    if (start < cursor && cursor <= start + keys.size()) {
        if (cursor == start + keys.size() || keys == "'") {
            tracker.found_cursor = tracker.preedit_length + bopomofo.size();
        } else {
            // Inside a syllable, the keys before the cursor are replayed to see how many
            // characters they show. For "su3cl3" and cursor 4, the second syllable starts at 3, so
            // "c" is replayed and shows ㄏ; the result is 8 bytes for ㄋㄧˇ plus 3, which is 11.
            Syllable partial;
            auto typed = keys.substr(0, cursor - start);
            for (std::size_t pos = 0; pos < typed.size();) {
                auto d = base::text::decode_utf8(typed, pos);
                pos += d.length;
                if (auto sym = key_symbol(d.scalar)) partial.push(*sym, d.scalar);
            }
            auto shown = base::text::count_scalars(partial.to_string());
            tracker.found_cursor = tracker.preedit_length + leading_bytes(bopomofo, shown);
        }
        tracker.found = true;
    }
    // Runs for every segment, whether or not it held the cursor, because later segments and the
    // rest are placed by this sum.
    tracker.preedit_length += bopomofo.size();
}

void finish_syllable(const Syllable& state, std::size_t start, CursorTracker& tracker,
                     std::vector<ZhuyinSegment>& segments) {
    ZhuyinSegment seg;
    seg.pinyin = state.to_pinyin();
    seg.zhuyin = state.to_string();
    seg.keys = state.keys;
    seg.toned = state.tone_mark.has_value();
    // Only a tone closes a syllable; one that ended because the next key did not fit stays
    // unclosed.
    seg.closed = seg.toned;
    seg.tone = state.tone;
    // Has to come before the move below, which empties the strings it reads.
    track_cursor(tracker, start, seg.keys, seg.zhuyin);
    segments.push_back(std::move(seg));
}

ZhuyinParse build_parse(std::vector<ZhuyinSegment> segments, std::string rest) {
    ZhuyinParse out;
    for (const auto& s : segments) {
        // Separators add no pinyin of their own, since the join already puts one apostrophe
        // between syllables.
        if (s.is_separator()) continue;
        if (!out.pinyin.empty()) out.pinyin += '\'';
        out.pinyin += s.pinyin;
    }
    out.segments = std::move(segments);
    out.rest = std::move(rest);
    return out;
}

ZhuyinParse parse_keys(std::string_view keys, std::size_t cursor) {
    std::vector<ZhuyinSegment> segments;
    std::string rest;
    CursorTracker tracker;
    tracker.key_cursor = cursor;
    std::optional<std::size_t> cursor_in_rest;
    Syllable state;
    std::size_t state_start = 0;

    auto finish = [&] {
        if (!state.empty()) finish_syllable(state, state_start, tracker, segments);
        state = Syllable{};
    };
    auto to_rest = [&](std::size_t p, std::size_t length) {
        rest.append(keys.substr(p, length));
        // Remembers an offset within rest only, as the length of the segments shown before it is
        // not final yet.
        if (cursor > p && cursor <= p + length) cursor_in_rest = rest.size();
    };

    for (std::size_t p = 0; p < keys.size();) {
        auto d = base::text::decode_utf8(keys, p);
        if (d.scalar == U'\'') {
            // The open syllable is closed first so that its bytes are counted before those of the
            // apostrophe.
            finish();
            track_cursor(tracker, p, "'", "'");
            segments.push_back(ZhuyinSegment{"'", "'", "'", false, 0, true});
        } else if (auto sym = key_symbol(d.scalar); !sym) {
            finish();
            to_rest(p, d.length);
        } else {
            bool was_empty = state.empty();
            if (state.push(*sym, d.scalar)) {
                if (was_empty) state_start = p;
            } else {
                finish();
                // A fresh syllable refuses only tones 1 to 4, so what falls through to rest is a
                // tone with nothing to mark.
                if (state.push(*sym, d.scalar)) {
                    state_start = p;
                } else {
                    to_rest(p, d.length);
                }
            }
        }
        p += d.length;
    }
    finish();

    auto out = build_parse(std::move(segments), std::move(rest));
    // rest has been moved from by now, so its length is read from out.
    auto preedit_length = tracker.preedit_length + out.rest.size();
    if (cursor == 0) {
        out.cursor = 0;
    } else if (cursor >= keys.size()) {
        out.cursor = preedit_length;
    } else if (cursor_in_rest) {
        // "8A8" shows as ㄚㄚA. With cursor 2, just after the A, this gives 6 bytes of segments plus
        // 1.
        out.cursor = tracker.preedit_length + *cursor_in_rest;
    } else if (tracker.found) {
        out.cursor = tracker.found_cursor;
    } else {
        // Only a cursor inside one character lands here; the end is the safe place.
        out.cursor = preedit_length;
    }
    return out;
}

}  // namespace veltrana::core::zhuyin
