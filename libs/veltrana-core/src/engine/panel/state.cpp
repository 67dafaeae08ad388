/*
 * Keeps what the side panel shows as one row of categories: the translation languages first, then
 * the category for the typed text, then the catalog's own. A single index, current_, points into
 * that row, and the views and tabs are worked out from the kinds of the categories. Moving between
 * views goes through cycle_category(), which remembers the position left in each view, while
 * select_category() moves among the tabs of one view. The rest words the translation status and
 * builds the frequently used groups that replace the catalog's.
 */
#include "veltrana-core/engine/panel/state.hpp"

#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include "veltrana-platform/config/file.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::core::engine::panel {

namespace {

namespace catalog_texts = platform::catalog;

// The panel's texts in simplified Chinese, for a UI catalog that does not
// carry them yet (the catalog answers an unknown key with the key itself).
struct BuiltinText {
    std::string_view key;
    std::string_view text;
};
constexpr BuiltinText builtin_texts[] = {
    {"panel.translate_to", "译成{language}"},
    {"panel.chinese", "中文"},
    {"panel.translate_idle", "打完停一下就翻译"},
    {"panel.translate_waiting", "翻译中…"},
    {"panel.translate_ready", "回车上屏"},
    {"panel.translate_failed", "没翻译出来，按回车重试"},
    {"panel.translate_placeholder", "在这里打要翻译的话"},
    {"languages.en", "英语"},
    {"languages.ja", "日语"},
    {"languages.es", "西班牙语"},
    {"languages.vi", "越南语"},
    {"languages.de", "德语"},
};

// The UI catalog's text wins over the built-in one. A key found in neither comes back unchanged,
// so the panel would show the key itself.
std::string catalog_text(std::string_view key) {
    std::string text = catalog_texts::lookup_catalog_text(key);
    if (text != key) return text;
    for (const BuiltinText& t : builtin_texts) {
        if (t.key == key) return std::string(t.text);
    }
    return text;
}

std::string replace_placeholder(std::string text, std::string_view name, std::string_view value) {
    const std::string placeholder = "{" + std::string(name) + "}";
    // Only the first occurrence is replaced, and a text without the placeholder stays as it is:
    // "译成{language}" with "日语" gives "译成日语".
    if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// Steps wrap both ways: (i + step) modulo n, never negative.
std::size_t wrap(std::int64_t i, std::int64_t step, std::size_t n) {
    const std::int64_t m = static_cast<std::int64_t>(n);
    // With i = 0, step = -1 and n = 5 the inner remainder is -1, and adding 5 gives 4, the last
    // position. n must not be 0.
    return static_cast<std::size_t>(((i + step) % m + m) % m);
}

const Catalog& default_catalog() { return ::veltrana::core::panel::catalog::symbols(); }

// What a panel without a single category (no catalog file, nothing typed,
// no translation) shows as its current one: nothing.
const Category& no_category() {
    // Static, because category() returns a reference that has to outlast the call.
    static const Category empty{std::string(), {}, query_kind};
    return empty;
}

}  // namespace

State State::create(std::string_view query_text, std::vector<Candidate> query_candidates,
                    std::vector<Category> replacements, const Catalog* catalog) {
    State s;
    // Only a pointer is kept, so a catalog passed in must outlive the state.
    s.catalog_ = catalog ? catalog : &default_catalog();
    s.replacements_ = std::move(replacements);
    // Without candidates there is no category for the typed text, even if the text is not empty.
    if (!query_candidates.empty()) {
        s.query_category_ = Category{std::string(query_text), std::move(query_candidates), query_kind};
    }
    return s;
}

State State::with_language_categories(std::uint8_t last_target) && {
    const bool had = !language_categories_.empty();
    language_categories_.clear();
    for (Language language : target_languages) {
        language_categories_.push_back(Category{language_label(language), {}, translation_kind});
    }
    // The languages go in front of everything else, so the index is shifted the first time to keep
    // pointing at the same category. A repeated call replaces the same number of entries and needs
    // no shift.
    if (!had) current_ += language_categories_.size();
    // The language's number less one is its position: 3 becomes tab 2, while 0 and 1 both give the
    // first tab. This relies on target_languages following the order of the Language numbers from
    // 1 on. The view itself does not change; the tab is used when the translation view is entered.
    remembered_[translation_kind] = last_target < 2 ? 0 : static_cast<std::size_t>(last_target) - 1;
    return std::move(*this);
}

std::span<const Category> State::builtin() const { return catalog_->categories; }

const Category& State::builtin_at(std::size_t i) const {
    const Category& c = builtin()[i];
    // A replacement stands in for a catalog category of the same kind and name without changing
    // the row's length. One that matches no category is not shown.
    for (const Category& r : replacements_) {
        if (r.kind == c.kind && r.name == c.name) return r;
    }
    return c;
}

std::size_t State::category_count() const {
    return language_categories_.size() + (query_category_ ? 1 : 0) + builtin().size();
}

const Category& State::category(std::size_t index) const {
    // With five languages and a category for the typed text, index 5 is the typed text and index 7
    // is the catalog's second category. An index past the end gives the empty category.
    if (index < language_categories_.size()) return language_categories_[index];
    index -= language_categories_.size();
    if (query_category_) {
        if (index == 0) return *query_category_;
        --index;
    }
    if (index >= builtin().size()) return no_category();
    return builtin_at(index);
}

std::size_t State::first_index(std::uint8_t kind) const {
    for (std::size_t i = 0, n = category_count(); i < n; ++i) {
        if (category(i).kind == kind) return i;
    }
    // 0 is also a valid position, so the result alone does not tell whether the kind is present.
    return 0;
}

std::size_t State::count_kind(std::uint8_t kind) const {
    std::size_t n = 0;
    for (std::size_t i = 0, total = category_count(); i < total; ++i) {
        if (category(i).kind == kind) ++n;
    }
    return n;
}

std::vector<std::uint8_t> State::visible_kinds() const {
    std::vector<std::uint8_t> kinds;
    for (std::size_t i = 0, n = category_count(); i < n; ++i) {
        const std::uint8_t kind = category(i).kind;
        // Only neighbours are compared, so the categories of one kind must stand together in the
        // catalog. The tab functions rely on this as well, as they count on from the first
        // category of the kind.
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    return kinds;
}

bool State::cycle_category(std::int64_t step) {
    const std::vector<std::uint8_t> kinds = visible_kinds();
    if (kinds.size() < 2) return false;
    const auto at = std::find(kinds.begin(), kinds.end(), current_kind());
    const std::int64_t i = at == kinds.end() ? 0 : at - kinds.begin();
    const std::uint8_t next = kinds[wrap(i, step, kinds.size())];
    // The position is stored before leaving, so coming back to this view restores the same tab.
    remembered_[current_kind()] = current_;
    std::size_t target = first_index(next);
    // A remembered position past the end of the row is ignored in favour of the view's first
    // category.
    if (auto found = remembered_.find(next); found != remembered_.end() && found->second < category_count()) {
        target = found->second;
    }
    current_ = target;
    return true;
}

bool State::select_visible_index(std::size_t index) {
    const std::vector<std::uint8_t> kinds = visible_kinds();
    const auto at = std::find(kinds.begin(), kinds.end(), current_kind());
    const std::size_t j = at == kinds.end() ? 0 : static_cast<std::size_t>(at - kinds.begin());
    if (index >= kinds.size() || index == j) return false;
    // The difference of the two positions is used as the step, so the move also passes through the
    // remembering in cycle_category().
    return cycle_category(static_cast<std::int64_t>(index) - static_cast<std::int64_t>(j));
}

bool State::select_kind(std::uint8_t kind) {
    // Being in the view already counts as success, whereas select_visible_index() would return
    // false for it.
    if (current_kind() == kind) return true;
    const std::vector<std::uint8_t> kinds = visible_kinds();
    const auto at = std::find(kinds.begin(), kinds.end(), kind);
    if (at == kinds.end()) return false;
    return select_visible_index(static_cast<std::size_t>(at - kinds.begin()));
}

bool State::select_category(std::int64_t step) {
    const std::uint8_t kind = current_kind();
    const std::size_t first = first_index(kind);
    const std::size_t n = count_kind(kind);
    if (n < 2) return false;
    // The step wraps inside the view: with the first tab at 5, three tabs and the current one at
    // 7, a step of 1 leads to 5 + 0 = 5.
    current_ = first + wrap(static_cast<std::int64_t>(current_ - first), step, n);
    return true;
}

std::pair<std::vector<std::string>, std::size_t> State::tabs() const {
    std::vector<std::string> names;
    const std::uint8_t kind = current_kind();
    for (std::size_t i = 0, n = category_count(); i < n; ++i) {
        if (category(i).kind == kind) names.push_back(category(i).name);
    }
    // The second value is the current tab's position within these names, not within the whole row.
    return {std::move(names), current_ - first_index(kind)};
}

bool State::select_tab(std::size_t index) {
    const auto [names, position] = tabs();
    if (index == position || index >= names.size()) return false;
    return select_category(static_cast<std::int64_t>(index) - static_cast<std::int64_t>(position));
}

std::size_t State::language_index() const {
    // The languages stand at the front of the row, so in the translation view the index is the
    // language's position without conversion.
    if (current_kind() == translation_kind) return current_;
    if (auto found = remembered_.find(translation_kind); found != remembered_.end()) return found->second;
    return 0;
}

std::optional<Language> State::target_language() const {
    if (language_categories_.empty()) return std::nullopt;
    const std::size_t index = language_index();
    if (index >= target_languages.size()) return std::nullopt;
    return target_languages[index];
}

std::string State::status_text() const {
    const std::optional<Language> language = target_language();
    if (!language) return {};
    Language target = *language;
    // The draft may be translated into another language than the selected tab, and the label names
    // the language really used.
    if (auto request = draft_.request_text(*language)) target = request->target;
    // language_label() gives only a code for Chinese, so its name is fetched here.
    const std::string name = target == Language::Chinese ? catalog_text("panel.chinese") : language_label(target);
    std::string_view state;
    switch (draft_.status(*language)) {
        case DraftStatus::Waiting: state = "panel.translate_waiting"; break;
        case DraftStatus::Ready: state = "panel.translate_ready"; break;
        case DraftStatus::Failed: state = "panel.translate_failed"; break;
        case DraftStatus::Idle: state = "panel.translate_idle"; break;
    }
    // With the built-in texts, Japanese and an empty draft this reads "译成日语 · 打完停一下就翻译".
    return replace_placeholder(catalog_text("panel.translate_to"), "language", name) + " · " + catalog_text(state);
}

std::optional<std::string> State::shown_translation() const {
    const std::optional<Language> language = target_language();
    if (!language || base::text::trim(draft_.text).empty()) return std::nullopt;
    // After a failure nothing is shown, so an older translation does not pass for the result of
    // the failed text.
    if (draft_.status(*language) == DraftStatus::Failed) return std::nullopt;
    if (!draft_.completed) return std::nullopt;
    // This may belong to an earlier version of the draft: it stays visible while the new one is
    // pending. take_panel_translation() is stricter and demands an exact match.
    return draft_.completed->translation;
}

std::string language_label(Language language) {
    if (language == Language::Chinese) return std::string(prediction::language_code(language));
    return catalog_text("languages." + std::string(prediction::language_code(language)));
}

std::string translate_placeholder_text() { return catalog_text("panel.translate_placeholder"); }

// ---- Frequently used groups ----

float display_width(std::string_view text) {
    float width = 0.0f;
    for (char32_t c : base::text::scalars(text)) {
        // Combining accents and variation selectors are drawn on the character before them and
        // take no width.
        if ((c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F)) continue;
        width += c < 0x80 ? 0.6f : 1.0f;
    }
    return width;
}

bool frequent_entry_fits(std::uint8_t kind, const PanelUsageEntry& entry, const Catalog& catalog) {
    if (entry.count == 0) return false;
    const Candidate* known = catalog.find(entry.text);
    if (kind == symbols_kind) {
        // Three ASCII characters measure about 1.8 and fit, as do two wide ones at 2.0; four ASCII
        // characters at about 2.4 do not.
        return known && known->kind == CandidateKind::Symbol && display_width(entry.text) <= 2.2f;
    }
    if (kind == emoji_kind) {
        // An emoji missing from the catalog is still accepted if the text contains one; a symbol
        // must be listed.
        return known ? known->kind == CandidateKind::Emoji : emoji::contains_emoji(entry.text);
    }
    return false;
}

std::vector<std::string> frequent_texts(std::uint8_t kind, std::span<const PanelUsageEntry> entries,
                                        const Catalog& catalog) {
    std::vector<const PanelUsageEntry*> used;
    for (const PanelUsageEntry& e : entries) {
        if (frequent_entry_fits(kind, e, catalog)) used.push_back(&e);
    }
    // The most used come first, and on equal counts the most recently used. Full ties keep the
    // order of the entries.
    std::stable_sort(used.begin(), used.end(), [](const PanelUsageEntry* a, const PanelUsageEntry* b) {
        if (a->count != b->count) return a->count > b->count;
        return a->last_used > b->last_used;
    });
    std::vector<std::string> texts;
    texts.reserve(used.size());
    for (const PanelUsageEntry* e : used) texts.push_back(e->text);
    // The catalog's own group follows the used texts, skipping what is already there, so the group
    // is filled even before anything has been used.
    for (const Category& group : catalog.categories) {
        if (group.kind != kind || group.name != frequent_group_name) continue;
        for (const Candidate& item : group.items) {
            if (std::find(texts.begin(), texts.end(), item.text) == texts.end()) texts.push_back(item.text);
        }
        break;
    }
    return texts;
}

std::vector<Candidate> emoji_candidates(std::span<const std::string> texts, const Catalog& catalog) {
    std::vector<Candidate> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) {
        if (const Candidate* known = catalog.find(text)) {
            out.push_back(*known);
        } else {
            Candidate c;
            c.text = text;
            // Of the used entries, only emoji can be unknown to the catalog, since
            // frequent_entry_fits() demands that symbols are listed.
            c.kind = CandidateKind::Emoji;
            out.push_back(std::move(c));
        }
    }
    return out;
}

std::vector<FrequentGroup> frequent_groups(std::span<const PanelUsageEntry> entries, const Catalog& catalog) {
    std::vector<FrequentGroup> groups;
    for (const Category& group : catalog.categories) {
        // A group is built only where the catalog has one of this name, and it keeps that name and
        // kind, by which builtin_at() finds the category to replace.
        if (group.name != frequent_group_name) continue;
        const std::vector<std::string> texts = frequent_texts(group.kind, entries, catalog);
        groups.push_back(FrequentGroup{group.name, emoji_candidates(texts, catalog), group.kind});
    }
    return groups;
}

std::vector<Category> frequent_categories(std::span<const PanelUsageEntry> entries, const Catalog& catalog) {
    std::vector<Category> out;
    for (FrequentGroup& g : frequent_groups(entries, catalog)) {
        // The groups are a temporary that belongs to this loop, so their contents can be moved
        // out.
        out.push_back(Category{std::move(g.name), std::move(g.candidates), g.kind});
    }
    return out;
}

}  // namespace veltrana::core::engine::panel
