/*
 * Turns single edits of typed letters into corrections that carry their syllables, and describes a
 * correction for display and as a pair of typed and meant syllable. An edit becomes a correction
 * only if its text parses into suitable syllables; swaps may leave the last syllable unfinished.
 * Edit positions refer to the typed text while syllables are cut from the corrected one, so the
 * describing methods have to convert between the two.
 */
#include "veltrana-core/correction/result.hpp"

#include <algorithm>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::correction {

namespace {

bool all_complete(const parser::SyllablePath& path) {
    return std::all_of(path.begin(), path.end(), [](const parser::Syllable& s) { return s.complete; });
}

std::string join_syllables(const parser::SyllablePath& path) {
    std::string out;
    for (const auto& s : path) {
        if (!out.empty()) out += '\'';
        out += s.text;
    }
    return out;
}

// Tells whether a correction is convincing enough to push out those with unfinished syllables. It
// needs two or more syllables, all complete, with a last one longer than one letter.
bool is_strong(const Correction& c) {
    const auto& path = c.syllables;
    if (path.size() < 2 || !all_complete(path) || path.back().text.size() <= 1) return false;
    switch (c.edit.kind) {
        case EditKind::Delete:
        case EditKind::Transpose:
            return true;
        case EditKind::Substitute:
            // A replaced last letter does not count: "nihap" to "nihao" has position 4, and 4 + 1
            // is not below 5.
            return c.edit.position + 1 < c.corrected.size();
        case EditKind::Insert:
            // Likewise a letter added at the very end does not count, as its position equals the
            // typed length.
            return c.edit.position < c.typed.size();
    }
    return false;
}

// Corrections are sought for 4 to 24 lower-case letters only; checking
// first also spares building the 55 × n edits of a long text.
bool correctable(std::string_view word) {
    return word.size() >= 4 && word.size() <= 24 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

// Gives the typed letters the edit did away with or swapped, and their position. An insertion has
// none, because its letter was not typed.
std::optional<std::pair<std::size_t, std::string>> marked_piece(const EditOp& edit) {
    std::string piece;
    switch (edit.kind) {
        case EditKind::Insert:
            return std::nullopt;
        case EditKind::Substitute:
        case EditKind::Delete:
            base::text::append_utf8(piece, edit.first);
            break;
        case EditKind::Transpose:
            base::text::append_utf8(piece, edit.first);
            base::text::append_utf8(piece, edit.second);
            break;
    }
    return std::pair{static_cast<std::size_t>(edit.position), std::move(piece)};
}

std::vector<engine::query::PreeditSegment> Correction::preedit_segments() const {
    using engine::query::PreeditSegment;
    using engine::query::SegmentKind;
    // The corrected syllables form the text, and the letters actually typed are put in at the
    // place of the edit. For "nihso" corrected to "nihao" the segments are "ni'h", "s" and "ao".
    std::string joined = join_syllables(syllables);
    auto piece = marked_piece(edit);
    if (!piece) return {{std::move(joined), SegmentKind::Typed}};
    // Stays at the end if no letter has the wanted index, as when the last typed letter was
    // deleted.
    std::size_t d = joined.size();
    std::size_t letters = 0;
    for (auto [offset, length, c] : base::text::scalar_indices(joined)) {
        (void)length;
        // Positions count letters without the joining apostrophes. At the start of a syllable the
        // piece therefore lands after the apostrophe.
        if (c == U'\'') continue;
        if (letters == piece->first) {
            d = offset;
            break;
        }
        ++letters;
    }
    std::vector<PreeditSegment> out;
    if (d > 0) out.push_back({joined.substr(0, d), SegmentKind::Typed});
    out.push_back({std::move(piece->second), SegmentKind::Corrected});
    if (d < joined.size()) out.push_back({joined.substr(d), SegmentKind::Typed});
    return out;
}

std::optional<std::pair<std::string, std::string>> Correction::typo_pair(std::size_t corrected_length) const {
    std::size_t q = static_cast<std::size_t>(edit.position);
    // A deleted letter has no place in the corrected text, so the letter before it selects the
    // syllable.
    if (edit.kind == EditKind::Delete && q > 0) --q;
    if (q >= corrected_length) return std::nullopt;
    std::size_t start = 0;
    const parser::Syllable* found = nullptr;
    for (const auto& s : syllables) {
        if (q >= start && q < start + s.text.size()) {
            found = &s;
            break;
        }
        start += s.text.size();
    }
    if (found == nullptr || !found->complete) return std::nullopt;
    std::size_t end = start + found->text.size();
    const std::size_t at = static_cast<std::size_t>(edit.position);
    // Maps the syllable's range back to the typed text, which is one letter longer after a
    // deletion and one shorter after an insertion. For "niho" corrected to "nihao" at 3, the range
    // 2 to 5 becomes 2 to 4, and the pair is "ho" and "hao".
    if (edit.kind == EditKind::Delete) {
        if (start >= at) ++start;
        // With >= a letter deleted right behind a syllable belongs to it: "nixhao" gives "nix" for
        // "ni".
        if (end >= at) ++end;
    } else if (edit.kind == EditKind::Insert) {
        if (start > at) --start;
        if (end > at) --end;
    }
    auto boundary = [&](std::size_t p) {
        // The range may only be cut at the end or at the first byte of a character, so the part
        // stays whole UTF-8.
        return p == typed.size() || (p < typed.size() && (static_cast<unsigned char>(typed[p]) & 0xC0) != 0x80);
    };
    if (start >= end || end > typed.size() || !boundary(start) || !boundary(end)) return std::nullopt;
    std::string part = typed.substr(start, end - start);
    // Happens when the deleted letter stood first: "xni" leaves "ni" on both sides, and there is
    // no pair to report.
    if (part == found->text) return std::nullopt;
    return std::pair{std::move(part), found->text};
}

namespace edit {

std::optional<Correction> parse_variant(std::string_view word, const Edit& edit) {
    const parser::SyllablePath* chosen = nullptr;
    // Holds the parse `chosen` points into.
    std::shared_ptr<const parser::PinyinParse> parsed;
    if (edit.op.kind == EditKind::Transpose) {
        // Most swaps leave letters no syllables can take: the parse is
        // spared for them.
        if (!parser::may_split_into_syllables(edit.text)) return std::nullopt;
        parsed = parser::parse_pinyin_shared(edit.text);
        if (!parsed->ok()) return std::nullopt;
        // The first path that is complete, or unfinished only in its last of two or more
        // syllables, is taken; later paths are not compared.
        for (const auto& path : **parsed) {
            std::size_t incomplete = static_cast<std::size_t>(
                std::count_if(path.begin(), path.end(), [](const parser::Syllable& s) { return !s.complete; }));
            bool only_last = incomplete == 1 && path.size() >= 2 && !path.back().complete;
            if (incomplete == 0 || only_last) {
                chosen = &path;
                break;
            }
        }
    } else {
        // Edits other than swaps need a complete split, tested before the parse to save its cost.
        if (!parser::is_fully_syllabic(edit.text)) return std::nullopt;
        parsed = parser::parse_pinyin_shared(edit.text);
        if (!parsed->ok()) return std::nullopt;
        const auto& paths = **parsed;
        auto found = std::find_if(paths.begin(), paths.end(), all_complete);
        if (found != paths.end()) chosen = &*found;
    }
    if (chosen == nullptr) return std::nullopt;
    // The path is copied, so the correction does not depend on `parsed`, which ends here.
    return Correction{std::string(word), edit.text, *chosen, edit.op};
}

std::vector<Correction> parsed_corrections(std::string_view word, const std::vector<Edit>& edits) {
    if (!correctable(word)) return {};
    std::vector<Correction> out;
    for (const Edit& e : edits) {
        if (auto c = parse_variant(word, e)) out.push_back(std::move(*c));
    }
    // Only swaps can bring in paths with an unfinished syllable. They stay as long as no strong
    // correction exists and are all dropped once there is one.
    if (std::any_of(out.begin(), out.end(), is_strong)) {
        std::erase_if(out, [](const Correction& c) { return !all_complete(c.syllables); });
    }
    return out;
}

std::vector<Correction> corrections(std::string_view word) {
    // Repeats the test of parsed_corrections because the argument list would otherwise build every
    // edit before that test ran.
    if (!correctable(word)) return {};
    return parsed_corrections(word, single_edit_variants(word));
}

std::vector<Correction> transposition_corrections(std::string_view word) {
    if (!correctable(word)) return {};
    return parsed_corrections(word, transposition_variants(word));
}

std::vector<Correction> complete_transposition_corrections(std::string_view word) {
    if (!correctable(word)) return {};
    std::vector<Edit> edits = transposition_variants(word);
    // The parse is most of the cost, and a text with no complete split has
    // no complete path among its parses either.
    std::erase_if(edits, [](const Edit& e) { return !parser::is_fully_syllabic(e.text); });
    std::vector<Correction> out = parsed_corrections(word, edits);
    // Still needed after the filter above: a text with a complete split may have been given an
    // earlier path whose last syllable is unfinished.
    std::erase_if(out, [](const Correction& c) { return !all_complete(c.syllables); });
    return out;
}

}  // namespace edit

}  // namespace veltrana::core::correction
