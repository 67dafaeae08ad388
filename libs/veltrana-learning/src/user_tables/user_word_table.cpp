/*
 * Holds the user's own words with one pinyin reading each and derives a dictionary from them.
 * words_ is the source; record(), remove(), load_tsv() and merge_from() alter it and then call
 * rebuild(), which renders every word as a dictionary line and parses the result. Words all get
 * the same fixed frequency, so how often one is recorded has no effect here.
 */
#include "veltrana-learning/user_tables/user_word_table.hpp"

#include "merge.hpp"
#include "user_tables/rebuild.hpp"
#include "veltrana-learning/tsv_text.hpp"
#include "veltrana-learning/user_tables/code_word_table.hpp"

#include "veltrana-base/text/trim.hpp"

#include <vector>

namespace veltrana::learning::user_tables {

// Puts a single space between syllables and none at the ends: "ni" and "hao" give "ni hao".
std::string UserWordTable::join_syllables(std::span<const std::string> syllables) {
    std::string pinyin;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        if (i > 0) pinyin += ' ';
        pinyin += syllables[i];
    }
    return pinyin;
}

bool UserWordTable::is_storable(std::string_view word, std::string_view pinyin) {
    return tsv_text::storable(word) && tsv_text::storable(pinyin);
}

// Returns true only if the stored data changed. A new reading for a known word replaces the old
// one.
bool UserWordTable::record(std::string_view word, std::span<const std::string> syllables) {
    if (word.empty() || syllables.empty()) return false;
    std::string pinyin = join_syllables(syllables);
    if (!is_storable(word, pinyin)) return false;
    auto it = words_.find(word);
    if (it != words_.end()) {
        // The same word with the same reading is no change, which spares a rebuild of the whole
        // dictionary.
        if (it->second == pinyin) return false;
        it->second = std::move(pinyin);
    } else {
        words_.emplace(std::string(word), std::move(pinyin));
    }
    rebuild();
    return true;
}

bool UserWordTable::remove(std::string_view word) {
    auto it = words_.find(word);
    if (it == words_.end()) return false;
    words_.erase(it);
    rebuild();
    return true;
}

// Returns the number of lines skipped as bad. Fields after the second are ignored, and a repeated
// word keeps the reading of its last line.
std::uint64_t UserWordTable::load_tsv(std::string_view text) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        const auto fields = tsv_text::split_fields(line);
        if (fields.size() < 2) {
            ++bad;
            return;
        }
        const std::string_view word = fields[0];
        // Trimmed before the emptiness test, so a reading made of blanks alone counts as bad.
        const std::string_view pinyin = base::text::trim(fields[1]);
        if (word.empty() || pinyin.empty()) {
            ++bad;
            return;
        }
        words_.insert_or_assign(std::string(word), std::string(pinyin));
    });
    // One rebuild after the last line, since each rebuild parses all words again.
    rebuild();
    return bad;
}

void UserWordTable::rebuild() {
    if (words_.empty()) {
        // Clears the dictionary when the last word is gone, so that its old content cannot linger.
        dictionary_.reset();
        return;
    }
    const std::string frequency = std::to_string(user_word_frequency);
    std::vector<detail::RenderedRow> rows;
    rows.reserve(words_.size());
    for (const auto& [word, pinyin] : words_) {
        detail::RenderedRow& row = rows.emplace_back();
        // Names the word in the warning should the dictionary parser refuse its line.
        row.key = word;
        detail::append_dictionary_line(row.line, word, pinyin, frequency);
    }
    auto built = detail::build_or_warn<dictionary::Dictionary>(
        rows, [](std::string_view t) { return dictionary::Dictionary::parse_text(t); },
        "用户词里有一个词放不进用户词库，已跳过", "用户词库重建失败");
    // A failed build keeps the previous dictionary.
    if (built) dictionary_ = std::move(*built);
}

std::string UserWordTable::text() const {
    std::string out;
    const std::string frequency = std::to_string(user_word_frequency);
    for (const auto& [word, pinyin] : words_) detail::append_dictionary_line(out, word, pinyin, frequency);
    return out;
}

// The view points into words_ and holds only until the word's reading is replaced or the word is
// removed.
std::optional<std::string_view> UserWordTable::pinyin_of(std::string_view word) const {
    auto it = words_.find(word);
    if (it == words_.end()) return std::nullopt;
    return std::string_view(it->second);
}

bool UserWordTable::merge_from(const UserWordTable& theirs, const UserWordTable& base) {
    // Without a change taken from theirs the dictionary already matches words_, so no rebuild is
    // needed.
    if (!learning::detail::take_their_changes(words_, theirs.words_, base.words_)) return false;
    rebuild();
    return true;
}

}  // namespace veltrana::learning::user_tables
