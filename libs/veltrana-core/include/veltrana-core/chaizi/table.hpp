#pragma once
// The character decomposition (拆字) table: characters with the components
// they are written with and the readings of those components, the stroke
// sequences of characters and components (letters h s p n z), and extra
// names and strokes for components the other two tables name badly.
//
// The three texts are installation data (data/generated). The table keeps the
// texts it was built from and every text field is a slice of them, so the
// table costs its lists and maps only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::core::chaizi {

// Installation files, relative to the installation root.
inline constexpr std::string_view decomposition_file = "data/generated/chaizi.tsv";
inline constexpr std::string_view stroke_file = "data/generated/chaizi-strokes.tsv";
inline constexpr std::string_view alias_file = "data/generated/chaizi-aliases.tsv";

// Files larger than these are refused whole: the real ones are about 0.8 MB,
// 0.26 MB and 2 KB, and each is read into memory at once.
inline constexpr std::size_t max_decomposition_bytes = 16u << 20;
inline constexpr std::size_t max_stroke_bytes = 8u << 20;
inline constexpr std::size_t max_alias_bytes = 1u << 20;
// Decompositions with more components are dropped: the real data has at most
// 10, and the alignment walks one level per component.
inline constexpr std::size_t max_components = 16;

struct Entry {
    std::string_view character;
    std::string_view readings;  // the character's readings, separated by spaces
};

struct Decomposition {
    std::string_view components;  // one character per component
    std::string_view readings;    // groups per component separated by ', alternatives by ,
    std::uint32_t entry = 0;
    bool traditional = false;
};

struct StrokeItem {
    std::string_view readings;  // of the character's entry; empty when it has none
    std::string_view strokes;
    std::string_view character;
    // The entry number when the character has one, else entries + 1 + k for the
    // k-th such character in stroke-table order.
    std::uint32_t index = 0;
};

struct Alias {
    std::vector<std::string_view> readings;
    std::optional<std::string> strokes;  // the stroke letters joined
};

// One result of a decomposition query.
struct Match {
    std::string_view readings;
    std::uint64_t consumed = 0;   // input bytes matched
    std::uint64_t remaining = 0;  // strokes beyond the typed ones (stroke matches)
    std::string_view character;
    bool full = false;
    bool from_strokes = false;
    bool traditional = false;
    // 0 readings only, 1 readings and strokes, 2 strokes only (or whole-character
    // strokes typed forwards), 3 whole-character strokes typed backwards.
    std::uint8_t kind = 0;

    friend bool operator==(const Match&, const Match&) = default;
};

class Table {
public:
    Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    ~Table();

    // Never fails: malformed lines are skipped (and reported in the log under
    // the given table names when a source is named).
    static Table load(std::string decompositions, std::string strokes, std::string aliases);

    // Reads the three files below `root` (decomposition_file, ...). A file that
    // is missing, unreadable or too large is logged and counts as empty; without
    // the decomposition file the table is empty and decomposition input is off.
    static Table load_files(const std::filesystem::path& root);

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Decomposition>& decompositions() const { return decompositions_; }
    const std::vector<StrokeItem>& strokes_by_index() const { return strokes_by_index_; }
    const std::unordered_map<char32_t, std::vector<std::uint32_t>>& first_letters() const { return first_letters_; }
    const std::unordered_map<std::string_view, std::string_view>& strokes() const { return strokes_; }
    const std::unordered_map<std::string_view, Alias>& aliases() const { return aliases_; }
    const std::map<std::string, std::vector<std::uint32_t>, std::less<>>& keys() const { return keys_; }

    // The stroke letters of a component: the stroke table's, else the alias
    // table's; none when neither has a non-empty sequence.
    std::optional<std::string_view> component_strokes(std::string_view component) const;

    // Whether some key begins with `text`; false for the empty text.
    bool has_key_prefix(std::string_view text) const;

    // The characters whose components spell `input` (readings in full or
    // abbreviated, or strokes), and with stroke letters only, the characters
    // whose stroke sequence begins with it; ranked, at most `limit`.
    std::vector<Match> query(std::string_view input, std::size_t limit) const;

private:
    struct Sources;

    void read_decompositions(std::string_view text);
    void read_strokes(std::string_view text);
    void read_aliases(std::string_view text);
    void file_first_letters();

    std::unique_ptr<const Sources> sources_;
    std::vector<Entry> entries_;
    std::vector<Decomposition> decompositions_;
    std::vector<StrokeItem> strokes_by_index_;
    std::unordered_map<char32_t, std::vector<std::uint32_t>> first_letters_;
    std::unordered_map<std::string_view, std::string_view> strokes_;
    std::unordered_map<std::string_view, Alias> aliases_;
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> keys_;
    std::unordered_map<std::string_view, std::uint32_t> entry_of_;
};

// The process-wide table, read from the installation on first use (concurrent
// first users wait) and read-only afterwards; empty when the installation has
// no decomposition file.
const Table& shared_table();

}  // namespace veltrana::core::chaizi
