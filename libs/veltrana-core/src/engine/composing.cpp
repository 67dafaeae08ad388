#include "veltrana-core/engine/composing.hpp"

#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/code.hpp"
#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/english/words.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrana::core::engine {

namespace composing {

std::optional<std::string> map_punctuation(char32_t key, std::span<const char32_t> half_width, PunctuationState& state) {
    if (std::find(half_width.begin(), half_width.end(), key) != half_width.end()) return std::nullopt;
    const bool after_digit = std::exchange(state.digit_flag, false);
    switch (key) {
        case U'!': return "！";
        case U'"': return std::exchange(state.double_quote_open, !state.double_quote_open) ? "”" : "“";
        case U'$': return "￥";
        case U'\'': return std::exchange(state.single_quote_open, !state.single_quote_open) ? "’" : "‘";
        case U'(': return "（";
        case U')': return "）";
        case U',': return "，";
        case U'.':
            if (after_digit) return std::nullopt;
            return "。";
        case U':': return "：";
        case U';': return "；";
        case U'<': return "《";
        case U'>': return "》";
        case U'?': return "？";
        case U'[': return "【";
        case U'\\': return "、";
        case U']': return "】";
        case U'^': return "……";
        case U'_': return "——";
        case U'`': return "·";
        case U'{': return "「";
        case U'}': return "」";
        case U'~': return "～";
        default: return std::nullopt;
    }
}

bool is_cjk_for_space(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

namespace {

bool is_ascii_alnum(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); }

}  // namespace

bool needs_auto_space(char32_t before, char32_t after) {
    return (is_cjk_for_space(before) && is_ascii_alnum(after)) || (is_ascii_alnum(before) && is_cjk_for_space(after));
}

std::chrono::nanoseconds typing_gap(std::chrono::nanoseconds gap) {
    if (gap.count() < 0 || gap > typing_gap_limit) return std::chrono::nanoseconds{0};
    return gap;
}

std::optional<char32_t> last_char(std::string_view text) {
    std::optional<char32_t> last;
    for (char32_t c : base::text::scalars(text)) last = c;
    return last;
}

std::optional<char32_t> first_char(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) return c;
    return std::nullopt;
}

}  // namespace composing

namespace {

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Upper-case letters of held keys go back in lower-case with their marks.
std::pair<std::string, std::vector<std::uint8_t>> keys_with_marks(std::string_view keys) {
    std::string text;
    std::vector<std::uint8_t> marks;
    for (char32_t c : base::text::scalars(keys)) {
        const bool capital = c >= U'A' && c <= U'Z';
        base::text::append_utf8(text, capital ? c - U'A' + U'a' : c);
        marks.push_back(capital ? 1 : 0);
    }
    return {std::move(text), std::move(marks)};
}

// Whether the active zhuyin or shuangpin parse reads the keys completely.
bool keys_parse_completely(const Engine& e, std::string_view keys) {
    if (e.zhuyin) {
        const zhuyin::ZhuyinParse parse = zhuyin::parse_keys(keys, keys.size());
        return parse.rest.empty() && !parse.segments.empty() &&
               std::all_of(parse.segments.begin(), parse.segments.end(),
                           [](const zhuyin::ZhuyinSegment& s) { return s.closed || s.is_separator(); });
    }
    if (e.shuangpin_layout) {
        const shuangpin::Segmentation expansion = e.shuangpin_layout->expand(keys, e.fuzzy_rules);
        return expansion.rest.empty() && !expansion.segments.empty() &&
               std::all_of(expansion.segments.begin(), expansion.segments.end(),
                           [](const shuangpin::KeySegment& s) { return s.complete || s.keys == "'"; });
    }
    return false;
}

// Letters typed and committed as they stand become a personal English word
// unless they read as pinyin or the English words already know them.
bool learns_raw_as_english(const Engine& e, std::string_view keys) {
    if (base::text::count_scalars(keys) <= 1) return false;
    const bool letters = std::all_of(keys.begin(), keys.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!letters) return false;
    if (e.english_typing) return true;
    if (keys.size() > composing::max_learned_english_letters) return false;
    std::string lowered(keys);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (parser::is_fully_syllabic(lowered)) return false;
    if (keys_parse_completely(e, lowered)) return false;
    return english::lookup_words(e, english::sources_of(e), keys, 1).empty();
}

// The side panel closes with the composition, remembering its category.
void close_panel_if_open(Engine& engine) {
    engine.close_panel();
}

}  // namespace

// ---- Typing ----

void Engine::type_char(char32_t ch) {
    nine_key_pins.reset();
    const auto now = base::clock::steady_now();
    if (composition.empty()) {
        first_key_at = now;
        begin_composition();
        pages = 0;
        retype_before.reset();
        composition_keys = 0;
        typing_time = std::chrono::nanoseconds{0};
        deleted_in_composition = false;
        // A new composition takes the place of the draft's selected text.
        if (panel && panel->current_kind() == panel::translation_kind) panel->draft().delete_selection(now);
    }
    if (last_key_at) typing_time += composing::typing_gap(now - *last_key_at);
    last_key_at = now;
    ++composition_keys;
    last_char_digit = is_ascii_digit(ch);
    if (shift_letter_compose && ch >= U'A' && ch <= U'Z' && !english_typing && !starts_with_mode_key()) {
        composition.insert_capital(ch);
    } else {
        composition.insert_char(ch);
    }
}

void Engine::type_text(std::string_view text) {
    composition = composition::Composition{};
    held_selections.clear();
    for (char32_t c : base::text::scalars(text)) type_char(c);
}

// ---- Direct commits ----

void Engine::flush_passthrough() {
    if (typed_log_buffer.empty()) return;
    std::string text = std::exchange(typed_log_buffer, std::string());
    // A private field logs nothing of what was typed.
    if (input_log_suppressed) return;
    input_log->append("passthrough", nlohmann::json{{"text", std::move(text)}});
}

void Engine::commit_char(char32_t ch) {
    last_char_digit = is_ascii_digit(ch);
    std::string text;
    base::text::append_utf8(text, ch);
    record_committed_text(text);
    commit_chain.reset();
    push_edit_snapshot(EditSnapshot::create(text));
    typed_log_buffer += text;
    if (base::text::count_scalars(typed_log_buffer) >= composing::passthrough_flush_chars) flush_passthrough();
}

std::optional<std::string> Engine::map_punctuation(char32_t ch) {
    composing::PunctuationState state{last_char_digit, double_quote_open, single_quote_open};
    std::optional<std::string> text = composing::map_punctuation(ch, half_width_symbols, state);
    last_char_digit = state.digit_flag;
    double_quote_open = state.double_quote_open;
    single_quote_open = state.single_quote_open;
    return text;
}

std::optional<std::string> Engine::commit_punctuation(char32_t ch) {
    aux_code_input.reset();
    std::optional<std::string> text = map_punctuation(ch);
    if (text) {
        record_committed_text(*text);
        push_edit_snapshot(EditSnapshot::create(*text));
        typed_log_buffer += *text;
    } else {
        // The host types the key itself, which the snapshots cannot follow.
        edit_snapshots.clear();
    }
    commit_chain.reset();
    return text;
}

std::string Engine::typed_keys_text() const {
    const std::string& text = composition.text();
    if (zhuyin && !english_typing) return zhuyin::parse_keys(text, text.size()).preedit();
    return composition.prefix_string(text.size());
}

std::string Engine::commit_raw() {
    aux_code_input.reset();
    const std::string raw(composition.text_before_cursor());
    const bool learning_paused = learning_suppressed || learning_off;
    if (!english_typing && !raw.empty()) {
        if (correcting::correct_spelling(*this, raw)) {
            // What was typed is what the user wanted: later corrections of
            // the same letters step aside.
            if (!learning_paused) user_data->record_raw_choice(raw);
            reset_correction_cache();
        }
    }
    const std::string keys = typed_keys_text();
    std::string held = take_held_text();
    if (keys.empty()) {
        reset_composition();
        commit_chain.reset();
        return held;
    }
    log_commit(keys, keys, WordSource::Raw);
    const bool learned_english = learns_raw_as_english(*this, keys);
    if (learned_english && !learning_paused) user_data->record_english_word(keys);
    record_usage(keys, WordSource::Raw, learned_english);
    const bool space = insert_auto_space(keys);

    composition = composition::Composition{};
    release_composition_memory();
    push_edit_snapshot(EditSnapshot::create(keys));
    const std::optional<char32_t> last = composing::last_char(keys);
    last_char_digit = last && is_ascii_digit(*last);
    record_committed_text(keys);
    commit_chain.reset();

    std::string out = std::move(held);
    if (space) out += ' ';
    out += keys;
    return out;
}

// ---- Deleting and clearing ----

void Engine::note_deletion() {
    commit_chain.code_texts.clear();
    const auto now = base::clock::steady_now();
    if (last_key_at) typing_time += composing::typing_gap(now - *last_key_at);
    last_key_at = now;
    deleted_in_composition = true;
    if (!retype_before && !composition.empty()) retype_before = composition.text();
}

void Engine::backspace() {
    if (aux_code_input) {
        std::string& code = *aux_code_input;
        const std::size_t chars = base::text::count_scalars(code);
        if (chars >= 2) {
            std::size_t cut = code.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(code[cut]) & 0xC0) == 0x80) --cut;
            code.erase(cut);
        } else if (chars == 1 && aux_code_keep_empty) {
            code.clear();
        } else {
            aux_code_input.reset();
        }
        return;
    }
    if (!held_selections.empty()) {
        HeldSelection last = std::move(held_selections.back());
        held_selections.pop_back();
        auto [text, marks] = keys_with_marks(last.input);
        composition.prepend(text, marks);
        for (auto it = edit_snapshots.rbegin(); it != edit_snapshots.rend(); ++it) {
            if (it->deleted_chars < it->char_count) {
                it->deleted_chars = it->char_count;
                break;
            }
        }
        commit_chain.reset();
        return;
    }
    note_deletion();
    if (composition.backspace()) ++commit_chain.edits;
}

void Engine::reset_composition() {
    composition = composition::Composition{};
    held_selections.clear();
    close_panel_if_open(*this);
    aux_code_input.reset();
    surrounding_text.reset();
    retype_before.reset();
    commit_chain.clear_links();
    first_key_at.reset();
    composition_keys = 0;
    typing_time = std::chrono::nanoseconds{0};
    deleted_in_composition = false;
    pages = 0;
    release_composition_memory(CompositionEnd::Dropped);
}

// ---- Automatic space and the host's edits ----

bool Engine::insert_auto_space(std::string_view text) {
    if (text.empty() || !auto_space) return false;
    std::optional<char32_t> prev;
    bool decided = false;
    for (auto it = edit_snapshots.rbegin(); it != edit_snapshots.rend(); ++it) {
        if (it->deleted_chars >= it->char_count) continue;
        decided = true;
        // A partly deleted commit leaves an unknown character before the caret.
        if (it->deleted_chars == 0) prev = it->last_char;
        break;
    }
    if (!decided && !composition.empty() && surrounding_text) prev = composing::last_char(*surrounding_text);
    if (!prev) return false;
    const std::optional<char32_t> first = composing::first_char(text);
    if (!first || !composing::needs_auto_space(*prev, *first)) return false;
    commit_char(U' ');
    return true;
}

void Engine::note_host_backspace() {
    commit_chain.code_texts.clear();
    for (auto it = edit_snapshots.rbegin(); it != edit_snapshots.rend(); ++it) {
        if (it->deleted_chars >= it->char_count) continue;
        ++it->deleted_chars;
        if (it->deleted_chars >= it->char_count) commit_chain.reset();
        break;
    }
    // Deleted snapshots stay: the next commit asks them whether it replaces
    // a wrong choice, and drops them when it does not.
    const bool all_gone = std::all_of(edit_snapshots.begin(), edit_snapshots.end(),
                                      [](const EditSnapshot& s) { return s.deleted_chars >= s.char_count; });
    if (all_gone) commit_chain.reset();
}

void Engine::set_surrounding_text(std::optional<std::string> text) { surrounding_text = std::move(text); }

// ---- Shape-code helpers ----

bool Engine::is_pure_code_input() const {
    if (!code_scheme || phonetic_enabled || english_typing || aux_code_input || composition.empty()) return false;
    const std::string& text = composition.text();
    if (composition.cursor() != text.size()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<std::string> Engine::auto_commit_unique_code() {
    if (!is_pure_code_input() || !code_scheme->auto_commit) return std::nullopt;
    const std::string code = composition.text();
    if (code.size() != code_scheme->code_length) return std::nullopt;
    // Two asked for, so that a second entry shows the code is not unique.
    const auto matches = query::code::lookup_code_tables(*this, code, 2);
    if (matches.size() != 1 || !matches.front().exact) return std::nullopt;
    auto result = query();
    if (!result || result->candidates.empty() || result->candidates.front().kind != CandidateKind::Code) {
        return std::nullopt;
    }
    const Candidate first = result->candidates.front();
    return commit_text(first);
}

bool Engine::full_code_before_letter(char32_t ch) const {
    if (!is_pure_code_input() || ch < U'a' || ch > U'z' || !code_scheme->top) return false;
    const std::string& code = composition.text();
    if (code.size() < code_scheme->code_length) return false;
    return !query::code::lookup_code_tables(*this, code, 1).empty();
}

}  // namespace veltrana::core::engine
