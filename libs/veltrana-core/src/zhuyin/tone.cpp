/*
 * Answers which tone a character has when it is read as a given syllable, from a text table of
 * characters and their readings. load_table parses the text, and ToneTable::tone_of looks up the
 * result, with 0 meaning that the tone is unknown or not settled. One table is shared by the whole
 * process: it is loaded on the first call of shared_table and can be replaced through
 * install_table. Callers hold it by shared_ptr, so a table in use outlives its replacement.
 */
#include "veltrana-core/zhuyin/tone.hpp"

#include <atomic>
#include <mutex>

#include "data/table_file.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::zhuyin::tone {

namespace {

#define LOG_TARGET "zhuyin::tone"

// Adds one data line; false when it is malformed.
bool add_line(ToneTable& table, std::string_view line) {
    auto first = base::text::decode_utf8(line, 0);
    // A line is one character, a tab, then readings parted by spaces, each a syllable followed by
    // a digit from 1 to 5.
    if (!first.valid || line.size() <= first.length || line[first.length] != '\t') return false;
    ToneEntry entry;
    auto readings = line.substr(first.length + 1);
    while (!readings.empty()) {
        auto space = readings.find(' ');
        auto reading = readings.substr(0, space);
        readings = space == std::string_view::npos ? std::string_view{} : readings.substr(space + 1);
        if (reading.size() < 2) continue;
        char digit = reading.back();
        if (digit < '1' || digit > '5') continue;
        auto tone = static_cast<std::uint8_t>(digit - '0');
        auto syllable = reading.substr(0, reading.size() - 1);
        // The first valid reading is kept apart because tone_of prefers it.
        if (entry.readings.empty()) {
            entry.first_syllable = syllable;
            entry.first_tone = tone;
        }
        // Bit n stands for tone n. For "hao3 hao4" the mask of "hao" becomes 8 | 16 = 24.
        auto bit = static_cast<std::uint8_t>(1u << tone);
        bool seen = false;
        for (auto& [s, mask] : entry.readings) {
            if (s == syllable) {
                mask |= bit;
                seen = true;
                break;
            }
        }
        if (!seen) entry.readings.emplace_back(std::string(syllable), bit);
    }
    // If a character has several lines, the first one with a valid reading stays. A line whose
    // readings are all unusable adds nothing but is not reported as malformed.
    if (!entry.readings.empty()) table.entries.try_emplace(first.scalar, std::move(entry));
    return true;
}

// The real table is about 470 KB; anything far larger is no tone table.
constexpr std::size_t max_table_bytes = 8u << 20;

std::shared_ptr<const ToneTable> load_installed() {
    auto text = data::read_installed_table(table_file, max_table_bytes, LOG_TARGET, "声调表");
    // Without a readable file the table is empty, and every lookup then answers 0.
    if (!text) return std::make_shared<const ToneTable>();
    return std::make_shared<const ToneTable>(load_table(*text));
}

struct Shared {
    std::once_flag loaded;
    std::atomic<std::shared_ptr<const ToneTable>> table;
};

Shared& shared() {
    static Shared s;
    return s;
}

}  // namespace

const ToneEntry* ToneTable::find(char32_t ch) const {
    auto it = entries.find(ch);
    return it == entries.end() ? nullptr : &it->second;
}

std::uint8_t ToneTable::tone_of(char32_t ch, std::string_view syllable) const {
    const auto* entry = find(ch);
    if (!entry) return 0;
    // The first reading wins even if its syllable has further tones: with "hao3 hao4", "hao" gives
    // 3.
    if (entry->first_syllable == syllable) return entry->first_tone;
    for (const auto& [s, mask] : entry->readings) {
        if (s != syllable) continue;
        // A single tone settles it; several leave it open.
        if (mask != 0 && (mask & (mask - 1)) == 0) {
            std::uint8_t t = 0;
            while (!((mask >> t) & 1u)) ++t;
            return t;
        }
        return 0;
    }
    return 0;
}

ToneTable load_table(std::string_view text) {
    ToneTable table;
    std::size_t number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counts blank and comment lines too, so the number matches the line in the file, starting
        // at 1.
        ++number;
        // Done before the check for empty lines, so that a blank line ending in CR LF is skipped
        // and not rejected.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!add_line(table, line)) {
            table.rejected_lines.push_back(number);
            VLOG_WARN(LOG_TARGET, "声调表的行格式不对，跳过", base::log::field("line", number));
        }
    }
    return table;
}

// Unlike the first-use load, a file that cannot be read is reported to the caller, and the shared
// table is not touched.
base::Result<std::shared_ptr<const ToneTable>, std::string> load_file(const std::filesystem::path& file) {
    auto text = base::file::read_regular(file, max_table_bytes);
    if (!text) return base::err(text.error().describe());
    return std::make_shared<const ToneTable>(load_table(*text));
}

std::shared_ptr<const ToneTable> shared_table() {
    auto& s = shared();
    std::call_once(s.loaded, [&] { s.table.store(load_installed()); });
    return s.table.load();
}

// Null is replaced by an empty table because tone_of uses the shared pointer without checking it.
// If no lookup has happened yet, the empty call below uses up the flag, and the installed file is
// not read later.
void install_table(std::shared_ptr<const ToneTable> table) {
    auto& s = shared();
    if (!table) table = std::make_shared<const ToneTable>();
    // Settles the first-use load before storing, so that a load still running
    // cannot overwrite the installed table afterwards.
    std::call_once(s.loaded, [] {});
    s.table.store(std::move(table));
}

std::uint8_t tone_of(char32_t ch, std::string_view syllable) { return shared_table()->tone_of(ch, syllable); }

}  // namespace veltrana::core::zhuyin::tone
