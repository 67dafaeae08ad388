// The side panel as the engine opens, edits and closes it: the items of the
// current candidates, the first view, the remembered view and language, the
// text box of the translation view and its periodic translation request.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/panel/translate.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace veltrana::core::engine {

namespace {

using ::veltrana::core::panel::Catalog;

// Opening the panel expands at most this many word candidates and keeps at
// most this many items.
constexpr std::size_t expanded_word_candidates = 12;
constexpr std::size_t max_panel_items = 120;
// The remembered category kind that stands for none.
constexpr std::uint8_t no_category = 4;
// The remembered target language that follows the learning language.
constexpr std::uint8_t follow_learning = 6;

// Edits are stamped with the steady clock. The draft subtracts these stamps from the time given to
// translate::request(), so that time must come from the same clock.
panel::Instant now() { return base::clock::steady_now(); }

// Collects panel items in the order they are added, without duplicates and up to the limit. It
// refers to the catalog and does not own it, so the catalog must outlive the list.
class ItemList {
public:
    explicit ItemList(const Catalog& catalog) : catalog_(catalog) {}

    void add(Candidate item) {
        // Once the list is full, further items are dropped silently, so sources added first have
        // priority.
        if (items_.size() >= max_panel_items) return;
        // Only the text is compared, not the kind: the first item with a given text stays.
        if (std::any_of(items_.begin(), items_.end(), [&](const Candidate& c) { return c.text == item.text; })) return;
        items_.push_back(std::move(item));
    }
    // An emoji counts only when the catalog lists it.
    void add_catalog_only(std::string_view text) {
        if (const Candidate* known = catalog_.find(text)) add(*known);
    }
    void add_or_make(std::string_view text, CandidateKind kind) {
        if (const Candidate* known = catalog_.find(text)) {
            add(*known);
            return;
        }
        Candidate c;
        c.text = std::string(text);
        c.kind = kind;
        add(std::move(c));
    }
    // Empties the list, and can only be called on one that is given up, hence the std::move at the
    // call.
    std::vector<Candidate> take() && { return std::move(items_); }

private:
    const Catalog& catalog_;
    std::vector<Candidate> items_;
};

bool is_table_extra(CandidateKind kind) {
    return kind == CandidateKind::Emoji || kind == CandidateKind::Kaomoji || kind == CandidateKind::Symbol;
}

bool is_word(CandidateKind kind) {
    return kind == CandidateKind::Chinese || kind == CandidateKind::English || kind == CandidateKind::Sentence;
}

// The emoji, kaomoji and symbols that belong to the current candidates.
std::vector<Candidate> panel_items(const Engine& e, const std::vector<Candidate>& candidates, const Catalog& catalog) {
    // Emoji, kaomoji and symbols already among the candidates go in first; what the words lead to
    // fills the room that is left.
    ItemList items(catalog);
    for (const Candidate& c : candidates) {
        if (!is_table_extra(c.kind)) continue;
        if (const Candidate* known = catalog.find(c.text)) {
            items.add(*known);
        } else {
            Candidate copy = c;
            copy.syllables.clear();
            items.add(std::move(copy));
        }
    }
    const emoji::Table& keywords = ::veltrana::core::panel::catalog::keywords();
    std::size_t words = 0;
    for (const Candidate& c : candidates) {
        if (!is_word(c.kind)) continue;
        // Only words count towards the limit: with 12 expanded, the thirteenth word ends the loop,
        // however many other candidates stood in between.
        if (words++ == expanded_word_candidates) break;
        // English words are looked up in lower case, so "Hello" finds the entries of "hello";
        // other words are looked up as they are.
        const std::string key = c.kind == CandidateKind::English ? base::text::to_ascii_lower(c.text) : c.text;
        for (std::string_view text : keywords.texts(key)) items.add_catalog_only(text);
        if (e.emoji_table) {
            for (std::string_view text : e.emoji_table->texts(key)) items.add_catalog_only(text);
        }
        if (e.symbol_table) {
            // Unlike emoji, symbols and kaomoji from the tables are kept even if the catalog does
            // not list them.
            for (std::string_view text : e.symbol_table->texts(key)) items.add_or_make(text, CandidateKind::Symbol);
        }
        if (e.kaomoji_table) {
            for (std::string_view text : e.kaomoji_table->texts(key)) items.add_or_make(text, CandidateKind::Kaomoji);
        }
    }
    return std::move(items).take();
}

// The language the panel translates into first: the remembered one, or the
// learning language when it is one of the targets other than English.
std::uint8_t panel_target(const Engine& e) {
    if (e.panel_target_language != follow_learning) return e.panel_target_language;
    const std::optional<Language> learning = e.learning_translator->language();
    if (learning && *learning != Language::Chinese && *learning != Language::English) {
        return static_cast<std::uint8_t>(*learning);
    }
    return static_cast<std::uint8_t>(Language::English);
}

}  // namespace

// Builds a complete State before touching the open panel, so a false result leaves the panel as it
// was. Typed text brings its own items and leads to the translation view; with nothing typed the
// remembered view comes back.
bool Engine::open_panel() {
    const Catalog& catalog = ::veltrana::core::panel::catalog::symbols();
    const std::vector<PanelUsageEntry> used = panel_usage->most_used();
    std::string text;
    std::vector<Candidate> items;
    if (!composition.empty()) {
        text = composition.text();
        std::optional<::veltrana::core::engine::query::QueryResult> found = query();
        // No query result gives an empty list, and State::create() then leaves out the category
        // for the typed text.
        items = panel_items(*this, found ? found->candidates.all() : std::vector<Candidate>{}, catalog);
    }
    panel::State state = panel::State::create(text, std::move(items), panel::frequent_categories(used, catalog));
    // The translation view exists only with an active predictor and outside private mode.
    if (predictor->is_active() && !private_mode) state = std::move(state).with_language_categories(panel_target(*this));
    if (!composition.empty()) {
        // If there is no translation view, select_kind() returns false and the selection stays
        // where it was; the result is ignored on purpose. The same holds for a remembered kind
        // that is no longer shown.
        state.select_kind(panel::translation_kind);
    } else if (panel_category_kind != no_category) {
        state.select_kind(panel_category_kind);
    }
    // Without the catalog (a missing or broken table) and with nothing typed
    // there is nothing to show: the panel stays closed.
    if (state.category_count() == 0) return false;
    panel = std::move(state);
    return true;
}

bool Engine::open_translation_panel() {
    // Checked before opening, or a panel without a translation view would open and stay open
    // although the call returns false.
    if (!predictor->is_active() || private_mode) return false;
    if (!open_panel()) return false;
    // Needed even after open_panel(), which goes to the remembered view when nothing is typed.
    return panel->select_kind(panel::translation_kind);
}

std::optional<panel::State> Engine::close_panel() {
    // The panel is closed from here on; its state lives on in the local copy, which is read below
    // and handed to the caller.
    std::optional<panel::State> state = std::exchange(panel, std::nullopt);
    if (!state) return state;
    panel_category_kind = state->current_kind();
    if (state->category_count() > 0) {
        const std::size_t index = state->language_index();
        if (index < panel::target_languages.size()) {
            // The language's own number is stored, not its position; with_language_categories()
            // turns it back into a position at the next opening.
            panel_target_language = static_cast<std::uint8_t>(panel::target_languages[index]);
        }
    }
    // The draft's own request stops being pending together with the panel; other pending requests
    // stay.
    if (state->draft().in_flight) pending_requests.erase(state->draft().in_flight->id);
    return state;
}

void Engine::dismiss_panel() { close_panel(); }

// The gate for the text box calls below: without a panel, or in another view, they change nothing
// and return false or an empty result.
bool Engine::panel_is_editing() const { return panel && panel->current_kind() == panel::translation_kind; }

std::optional<panel::TextBoxView> Engine::panel_text_box() const {
    if (!panel_is_editing()) return std::nullopt;
    return panel->draft().view();
}

bool Engine::panel_type_key(char32_t c) {
    if (!panel_is_editing()) return false;
    std::optional<std::string> mapped;
    // The range test has to come first, as the cast keeps only the low byte: U+4E2C would become
    // 0x2C, a comma, and be mapped as punctuation.
    if (c < 0x80 && base::text::is_scalar(c) && std::ispunct(static_cast<unsigned char>(c))) {
        mapped = map_punctuation(c);
    }
    // A character without a mapping goes in as typed. True means the key was consumed by the text
    // box.
    panel->draft().insert_text(mapped ? *mapped : base::text::encode_utf8(c), now());
    return true;
}

bool Engine::panel_insert_text(std::string_view text) {
    if (!panel_is_editing()) return false;
    panel->draft().insert_text(text, now());
    return true;
}

bool Engine::panel_backspace() { return panel_is_editing() && panel->draft().backspace(now()); }

bool Engine::panel_delete_forward() { return panel_is_editing() && panel->draft().delete_forward(now()); }

bool Engine::move_panel_cursor(std::size_t position, bool extend) {
    return panel_is_editing() && panel->draft().move_to(position, extend);
}

bool Engine::panel_move_cursor_by(std::int64_t delta, bool extend) {
    return panel_is_editing() && panel->draft().move_by(delta, extend);
}

bool Engine::panel_select_all() { return panel_is_editing() && panel->draft().select_all(); }

void Engine::panel_clear_pending() {
    if (!panel) return;
    // This works in other views too, since target_language() falls back on the remembered language
    // tab; English stands in when there are no language tabs.
    panel->draft().clear_pending(panel->target_language().value_or(Language::English));
}

bool Engine::commit_into_panel_text(const Candidate& candidate) {
    if (!panel_is_editing()) return false;
    // The panel is set aside so that commit_text() runs with no panel open, and it is put back
    // once the text is in the draft. A return added between these steps would lose the panel and
    // its draft.
    panel::State saved = std::move(*panel);
    // Moving out of the optional leaves it engaged, so it has to be reset separately.
    panel.reset();
    edit_snapshots.clear();
    std::string text = commit_text(candidate);
    // The host received nothing, so there is nothing to undo.
    edit_snapshots.clear();
    commit_chain.reset();
    saved.draft().insert_text(text, now());
    panel = std::move(saved);
    return true;
}

std::optional<std::string> Engine::take_panel_translation() {
    if (!panel_is_editing() || panel->category_count() == 0) return std::nullopt;
    const std::optional<Language> language = panel->target_language();
    if (!language) return std::nullopt;
    const panel::Draft& draft = panel->draft();
    const auto key = draft.request_text(*language);
    // Only a translation of exactly the present text and target is handed out. After an edit the
    // older one may still be on display, but it is not taken.
    if (!key || !draft.completed || draft.completed->source != key->text || draft.completed->language != key->target) {
        return std::nullopt;
    }
    // draft refers into the panel's state, so the text is copied before the composition is reset.
    std::string translation = draft.completed->translation;
    reset_composition();
    edit_snapshots.clear();
    commit_chain.reset();
    return translation;
}

}  // namespace veltrana::core::engine

namespace veltrana::core::engine::panel::translate {

// One tick of the translation view: it sends the draft if it is due, and returns whether the draft
// has a new outcome to show. Each tick handles at most one request.
bool request(Engine& engine, Instant now) {
    if (!engine.panel_is_editing() || engine.panel->category_count() == 0) return false;
    State& state = *engine.panel;
    const std::optional<Language> language = state.target_language();
    if (!language) return false;
    Draft& draft = state.draft();
    // A request that is no longer in pending_requests cannot be matched to an answer; forgetting
    // it lets the same text be sent again.
    if (draft.in_flight && !engine.pending_requests.contains(draft.in_flight->id)) draft.in_flight.reset();
    if (auto due = draft.next_request(now, *language)) {
        // Sentences translated before are answered from the cache at once, without a request.
        auto cached = engine.sentence_translations.find({due->target, due->text});
        if (cached != engine.sentence_translations.end()) {
            draft.record_completed(*due, cached->second);
        } else {
            const auto sent = engine.request_translation(due->text, PromptTask::Translate, due->target);
            if (sent.sent) {
                draft.record_sent(sent.sequence, *due);
            } else {
                // A request that could not be sent is recorded as failed without passing
                // record_sent(), so it is not marked as retried and falls due again after
                // retry_after.
                draft.record_failure(*due, now);
            }
        }
    }
    // Reading the flag clears it, so a change is reported once. It may also stem from an answer
    // taken between two ticks.
    return std::exchange(draft.changed, false);
}

}  // namespace veltrana::core::engine::panel::translate
