#pragma once
// The side panel's categories (tabs) and the translation draft. The panel
// shows, in this order: one category per translation language when it was
// opened for translation (kind 0), the typed query's candidates (kind 1),
// and the built-in catalog's categories (symbols, emoji), each replaced by
// the category of the same kind and name that was handed in (the user's
// frequently used items). Categories of one kind form one tab group; the
// panel remembers the last position used in each group.
//
// The state lives in the engine while the panel is open.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/panel/draft.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-core/panel/catalog.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine::panel {

using Category = ::veltrana::core::panel::Category;
using Catalog = ::veltrana::core::panel::Catalog;

inline constexpr std::uint8_t translation_kind = 0;
inline constexpr std::uint8_t query_kind = 1;
inline constexpr std::uint8_t symbols_kind = ::veltrana::core::panel::symbols_kind;
inline constexpr std::uint8_t emoji_kind = ::veltrana::core::panel::emoji_kind;

// The translation languages in the order of their categories.
inline constexpr std::array<Language, 5> target_languages{Language::English, Language::Japanese, Language::Spanish,
                                                          Language::Vietnamese, Language::German};

// The name of the frequently used groups.
inline constexpr std::string_view frequent_group_name = "常用";

class State {
public:
    // The query category exists only for a non-empty candidate list.
    // `catalog` is the process-wide one unless a test hands in its own; it
    // must outlive the state.
    static State create(std::string_view query_text, std::vector<Candidate> query_candidates,
                        std::vector<Category> replacements, const Catalog* catalog = nullptr);

    // Adds the five language categories in front; the same category stays
    // current. The remembered position of the translation group becomes
    // that of `last_target` (English for a byte below 2).
    State with_language_categories(std::uint8_t last_target) &&;

    // ---- Categories ----

    std::size_t category_count() const;
    // An empty category for an index past the last (a panel without any
    // category has nothing else to show).
    const Category& category(std::size_t index) const;
    const Category& current() const { return category(current_); }
    std::uint8_t current_kind() const { return current().kind; }
    std::size_t current_index() const { return current_; }
    bool has_language_categories() const { return !language_categories_.empty(); }
    // The kinds in panel order, a kind repeated by the next category left out.
    std::vector<std::uint8_t> visible_kinds() const;
    // Steps to another tab group, wrapping; false with fewer than two.
    bool cycle_category(std::int64_t step);
    bool select_visible_index(std::size_t index);
    // True when `kind` is current or becomes current, false when the panel
    // does not show it.
    bool select_kind(std::uint8_t kind);
    // Steps among the categories of the current group, wrapping.
    bool select_category(std::int64_t step);
    // The names of the current group and the position of the current one.
    std::pair<std::vector<std::string>, std::size_t> tabs() const;
    bool select_tab(std::size_t index);

    // ---- Translation ----

    // The position among target_languages: the current one in the
    // translation group, else the one remembered for it, else 0. May be
    // past the list (then there is no target language).
    std::size_t language_index() const;
    std::optional<Language> target_language() const;
    // The translation group's header; empty without language categories.
    std::string status_text() const;
    std::optional<std::string> shown_translation() const;

    Draft& draft() { return draft_; }
    const Draft& draft() const { return draft_; }

private:
    // The first index of a kind in panel order; 0 when none.
    std::size_t first_index(std::uint8_t kind) const;
    std::size_t count_kind(std::uint8_t kind) const;
    std::span<const Category> builtin() const;
    const Category& builtin_at(std::size_t i) const;

    Draft draft_;
    std::vector<Category> language_categories_;
    std::vector<Category> replacements_;
    std::optional<Category> query_category_;
    std::map<std::uint8_t, std::size_t> remembered_;
    std::size_t current_ = 0;
    const Catalog* catalog_ = nullptr;
};

// "English", "日语"… from the catalog; a language without a label gives
// its two-letter code.
std::string language_label(Language language);
std::string translate_placeholder_text();

// ---- Frequently used groups ----

struct FrequentGroup {
    std::string name;
    std::vector<Candidate> candidates;
    std::uint8_t kind = 0;
};

// The width of a text as the symbols' group measures it: combining marks
// and variation selectors 0, ASCII 0.6, anything else 1.
float display_width(std::string_view text);
bool frequent_entry_fits(std::uint8_t kind, const PanelUsageEntry& entry, const Catalog& catalog);
// The used texts that fit (most used first, then latest), then the catalog's
// own frequently used items not yet listed.
std::vector<std::string> frequent_texts(std::uint8_t kind, std::span<const PanelUsageEntry> entries,
                                        const Catalog& catalog);
// One group per catalog group named 常用, in catalog order.
std::vector<FrequentGroup> frequent_groups(std::span<const PanelUsageEntry> entries, const Catalog& catalog);
// The groups as categories that replace the catalog's.
std::vector<Category> frequent_categories(std::span<const PanelUsageEntry> entries, const Catalog& catalog);
// The catalog's candidate for a text it knows, else an Emoji candidate.
std::vector<Candidate> emoji_candidates(std::span<const std::string> texts, const Catalog& catalog);

}  // namespace veltrana::core::engine::panel
