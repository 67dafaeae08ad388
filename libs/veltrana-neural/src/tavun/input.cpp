/*
 * Turns a JSON vocabulary, typed text and candidate texts into the integer sequences a choice
 * model pass takes. A parsed vocabulary is moved into a UnitTable, whose encode methods give unit
 * ids. Those ids go to build, which lays them out with the tokenised context and candidates in two
 * parallel arrays, one of tokens and one of units. slot_positions later reads the unit array back,
 * where zero marks a position without a unit.
 */
#include "veltrana-neural/tavun/input.hpp"

#include "veltrana-base/json/read.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <array>

namespace veltrana::neural::tavun {

namespace json = base::json;

namespace {

constexpr std::uint32_t open_id = 2;
constexpr std::uint32_t close_id = 1;
constexpr std::uint32_t unit_token = 4;

// The common prefix of two texts in bytes, ending on a character boundary.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    // n counts equal bytes, while boundary follows only when n stands at the end of a or before a
    // byte that starts a character. With "é" (C3 A9) against "è" (C3 A8), n reaches 1, but A9 is a
    // continuation byte, so the result is 0 and no half character is returned.
    std::size_t n = 0, boundary = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
        if (n == a.size() || (static_cast<unsigned char>(a[n]) & 0xC0) != 0x80) boundary = n;
    }
    return boundary;
}

}  // namespace

base::Result<UnifiedVocab, std::string> parse_unified_vocab(std::string_view text) {
    static constexpr std::array<std::string_view, 3> fields = {"units", "letters", "chars"};
    static constexpr json::RecordShape shape{"UnifiedVocab", fields, 2};
    auto read = json::read(text, [](const json::Content& node) -> json::Read<UnifiedVocab> {
        UnifiedVocab v;
        auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& value) -> json::Status {
            switch (i) {
                case 0: return json::assign(v.units, json::read_vec(value, json::read_string));
                case 1: return json::assign(v.letters, json::read_string(value));
                default: return json::assign(v.chars, json::read_vec(value, json::read_string));
            }
        });
        if (!seen) return base::err(std::move(seen).error());
        // Units and letters must both be present; chars may be absent and then stays empty.
        if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
        return v;
    });
    if (!read) return base::err(read.error().to_string());
    return std::move(*read);
}

UnitTable::UnitTable(UnifiedVocab vocab) {
    for (char32_t c : base::text::scalars(vocab.letters)) letters_.push_back(c);
    for (std::size_t i = 0; i < vocab.units.size(); ++i) {
        // A unit's id is its index in the list, and a repeated unit keeps the last index.
        units_.insert_or_assign(std::move(vocab.units[i]), static_cast<std::uint32_t>(i));
    }
    auto chars = std::make_shared<std::unordered_map<char32_t, std::uint32_t>>();
    for (std::size_t i = 0; i < vocab.chars.size(); ++i) {
        // A skipped empty entry still uses up its index, so the ids after it don't shift: in {"a",
        // "", "b"}, "b" has id 2. Only the first character of an entry becomes the key.
        if (vocab.chars[i].empty()) continue;
        chars->insert_or_assign(base::text::decode_utf8(vocab.chars[i], 0).scalar, static_cast<std::uint32_t>(i));
    }
    chars_ = std::move(chars);
}

std::optional<std::uint32_t> UnitTable::find(const std::string& key) const {
    auto it = units_.find(key);
    if (it == units_.end()) return std::nullopt;
    return it->second;
}

// Walks the syllables in order and eats the typed text from the front, using an "f:" key for a
// syllable typed in full and a "p:" key for a partial one. Typed "nih" with {"ni", "hao"} looks up
// "f:ni" and then "p:h". The result is all or nothing: a syllable with no typed text left, no
// shared first character, a key missing from the table or leftover text gives nullopt.
std::optional<std::vector<std::uint32_t>> UnitTable::encode_syllables(std::string_view typed,
                                                                      std::span<const std::string> syllables) const {
    std::string_view rest = typed;
    std::vector<std::uint32_t> ids;
    if (syllables.empty()) {
        if (!typed.empty()) return std::nullopt;
        return ids;
    }
    std::string key;
    for (const std::string& s : syllables) {
        if (rest.empty()) return std::nullopt;
        std::size_t consumed;
        if (rest.starts_with(s)) {
            key = "f:" + s;
            consumed = s.size();
        } else {
            const std::size_t p = common_prefix(rest, s);
            if (p == 0) return std::nullopt;
            key = "p:" + std::string(rest.substr(0, p));
            // Only the shared part is consumed, so the next syllable goes on from the first
            // differing character: "nhao" with {"ni", "hao"} gives "p:n" and "f:hao".
            consumed = p;
        }
        auto it = units_.find(key);
        if (it == units_.end()) return std::nullopt;
        ids.push_back(it->second);
        rest.remove_prefix(consumed);
    }
    if (!rest.empty()) return std::nullopt;
    return ids;
}

std::vector<std::uint32_t> UnitTable::encode_text(std::string_view text) const {
    std::vector<std::uint32_t> ids;
    // Letter ids follow the unit ids: with 400 units, the third letter is 402.
    const auto base_id = static_cast<std::uint32_t>(units_.size());
    for (char32_t c : base::text::scalars(text)) {
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        auto it = std::find(letters_.begin(), letters_.end(), c);
        // Characters outside the letter list are dropped, so the result can be shorter than the
        // text.
        if (it != letters_.end()) ids.push_back(base_id + static_cast<std::uint32_t>(it - letters_.begin()));
    }
    return ids;
}

namespace input {

// Lays out open, context, close, units, close, then a marker and tokens per candidate, and a last
// close. With 3 context tokens, 2 units and one candidate of 2 tokens, that makes 12 entries, with
// units at 5 and 6 and the marker at 8.
ChoiceInputs build(const bpe::Tokenizer& tokenizer, std::string_view context, std::span<const std::uint32_t> units,
                   std::span<const std::string> candidates) {
    ChoiceInputs in;
    in.input_ids.push_back(open_id);
    const auto ctx = tokenizer.encode(context);
    const std::size_t keep = std::min(ctx.size(), max_context_tokens);
    // Too long a context loses its oldest tokens, whereas a candidate below is cut at its end.
    in.input_ids.insert(in.input_ids.end(), ctx.end() - static_cast<std::ptrdiff_t>(keep), ctx.end());
    in.input_ids.push_back(close_id);
    // Padding up to here makes the unit pushes below land at the same indexes as their tokens.
    in.unit_ids.assign(in.input_ids.size(), 0);
    for (std::size_t i = 0; i < units.size() && i < max_units; ++i) {
        in.input_ids.push_back(unit_token);
        in.unit_ids.push_back(units[i]);
    }
    in.input_ids.push_back(close_id);
    std::string spaced;
    for (const std::string& c : candidates) {
        // The index is taken before the push, so it points at the marker itself. The marker shares
        // its token with the units, but its unit id stays 0, which keeps it out of slot_positions.
        in.markers.push_back(static_cast<std::uint32_t>(in.input_ids.size()));
        in.input_ids.push_back(unit_token);
        spaced = " " + c;
        const auto tokens = tokenizer.encode(spaced);
        const std::size_t n = std::min(tokens.size(), max_candidate_tokens);
        in.input_ids.insert(in.input_ids.end(), tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(n));
    }
    in.input_ids.push_back(close_id);
    in.unit_ids.resize(in.input_ids.size(), 0);
    return in;
}

}  // namespace input

std::vector<std::uint32_t> slot_positions(std::span<const std::uint32_t> unit_ids) {
    std::vector<std::uint32_t> slots;
    for (std::size_t j = 0; j < unit_ids.size(); ++j) {
        if (unit_ids[j] != 0) slots.push_back(static_cast<std::uint32_t>(j));
    }
    return slots;
}

}  // namespace veltrana::neural::tavun
