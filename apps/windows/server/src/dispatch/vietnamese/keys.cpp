/*
 * Turns each key into a change to the Vietnamese box, a move of the highlight, or a flush of the
 * box's text. The box is the source and `composed` is derived from it, so whatever changes the box
 * must then call refresh_candidates or, like flush, reset `composed` itself. handle_key tries
 * modifiers, then the fixed keys, then characters, each stage relying on the earlier ones having
 * returned.
 */
#include "dispatch/vietnamese/keys.hpp"
#include "veltrana-base/text/case.hpp"
#include "dispatch/key/virtual_keys.hpp"

#include "dispatch/key/input.hpp"

#include <algorithm>

namespace veltrana::server::dispatch::key::vietnamese {

namespace {

using base::text::is_ascii_letter;

using core::vietnamese::TextBox;


// Leaves out the control ranges below 0x20 and from 0x7F to 0x9F; the space, 0x20, counts as
// printable.
bool is_printable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

core::Candidate candidate(std::string text, std::optional<core::Translation> translation) {
    core::Candidate c;
    c.text = std::move(text);
    c.kind = core::CandidateKind::English;
    c.translation = std::move(translation);
    return c;
}

std::optional<core::Translation> translation_of(const DispatchState& state, std::string_view word) {
    if (!state.vietnamese_glossary) return std::nullopt;
    return state.vietnamese_glossary->lookup(word);
}

bool listed(const std::vector<core::Candidate>& list, std::string_view text) {
    return core::candidate::find_text(list, text).has_value();
}

void step_highlight(DispatchState& state, int step) {
    const std::uint64_t count = input::candidate_count(state);
    std::uint64_t next = 0;
    if (count > 0) {
        // The highlight may be stale after the list shrank, so it is pulled into range before the
        // step: with 5 candidates and a highlight of 9, a step back goes from 4 to 3. The ends do
        // not wrap round, and an empty list gives 0.
        const std::uint64_t current = std::min(state.highlight, count - 1);
        if (step < 0) {
            next = current == 0 ? 0 : current - 1;
        } else {
            next = std::min(current + 1, count - 1);
        }
    }
    if (next != state.highlight) {
        state.highlight = next;
        state.navigated = true;
    }
}

KeyHandling flush_or_pass(DispatchState& state) {
    if (holds_text(state.vietnamese_box)) return KeyHandling::commit(flush(state));
    return KeyHandling::pass();
}

// A character that is neither a letter nor a selecting digit.
KeyHandling other_character(DispatchState& state, char32_t c) {
    TextBox& box = state.vietnamese_box;
    // An empty box does not start with such a character; the key is passed on instead.
    if (!holds_text(box)) return KeyHandling::pass();
    if (!box.append(std::nullopt, c)) return KeyHandling::pass();
    refresh_candidates(state);
    return KeyHandling::commit();
}

}  // namespace

bool holds_text(const TextBox& box) { return !box.letters().empty() || !box.text().empty(); }

std::string choice_key(const DispatchState& state) { return "vi:" + state.vietnamese_box.letters(); }

std::string flush(DispatchState& state) {
    // Taken before the box is replaced, since the reset discards the text.
    std::string display = state.vietnamese_box.display();
    state.vietnamese_box = TextBox{};
    state.composed = ComposedResult{};
    return display;
}

void choose(DispatchState& state, std::string_view text) {
    TextBox& box = state.vietnamese_box;
    // With finished text "xin " and display "xin ch", the choice "xin chào" extends the display
    // and replaces the finished text, while "chào" is appended to it.
    if (box.text().empty() || !text.starts_with(box.display())) {
        box.append(text, U' ');
    } else {
        box.replace_then_push(text, U' ');
    }
    refresh_candidates(state);
}

std::optional<std::string> commit_at(DispatchState& state, std::uint64_t index) {
    if (state.composed.kind != ComposedResult::Kind::List || index >= state.composed.candidates.size()) {
        return std::nullopt;
    }
    // Copied, because choose rebuilds `composed` and so destroys the candidate the text came from.
    const std::string text = state.composed.candidates[index].text;
    choose(state, text);
    return std::string();
}

void refresh_candidates(DispatchState& state) {
    const TextBox& box = state.vietnamese_box;
    const std::string& display = box.display();
    if (display.empty()) {
        state.composed = ComposedResult{};
        return;
    }
    const std::string& converted = box.converted();
    const std::string& typed = box.letters();

    std::vector<core::Candidate> list;
    if (state.vietnamese_words) {
        for (std::string& word : state.vietnamese_words->completions(display, converted, completion_limit)) {
            if (listed(list, word)) continue;
            // Looked up before `word` is moved into the candidate.
            auto translation = translation_of(state, word);
            list.push_back(candidate(std::move(word), std::move(translation)));
        }
    }
    if (!converted.empty() && !listed(list, converted)) {
        // The conversion goes behind the leading words that extend the whole display and ahead of
        // those that extend only the current word. For display "xin ch", it lands between "xin
        // chào" and "cho"; when no word fails the test, it goes last.
        auto at = std::find_if(list.begin(), list.end(),
                               [&](const core::Candidate& c) { return !c.text.starts_with(display); });
        list.insert(at, candidate(converted, translation_of(state, converted)));
    }
    // The raw spelling stays selectable when the conversion changed it.
    if (typed != converted && !listed(list, typed)) list.push_back(candidate(typed, std::nullopt));

    // Sorted only once the list is complete, so the counts also apply to the conversion and the
    // raw spelling.
    state.engine.sort_by_input_counts(choice_key(state), list);

    ComposedResult composed;
    composed.kind = ComposedResult::Kind::List;
    composed.text = display;
    composed.candidates = std::move(list);
    state.composed = std::move(composed);
}

KeyHandling handle_key(DispatchState& state, const protocol::KeyEvent& key) {
    TextBox& box = state.vietnamese_box;
    const auto& m = key.modifiers;
    // Tested ahead of the switch, so Ctrl+Left flushes or passes and does not move the highlight.
    // Shift is not among them.
    if (m.ctrl || m.alt || m.win) return flush_or_pass(state);

    switch (key.virtual_key) {
        case vk::back:
            // With no letter to remove, Backspace is passed on.
            if (!box.pop_letter()) return KeyHandling::pass();
            refresh_candidates(state);
            return KeyHandling::commit();
        case vk::tab: {
            // The list may have shrunk under the highlight; the window shows
            // it on the last item, so that is the one taken.
            const std::uint64_t count = input::candidate_count(state);
            // With no candidates, count - 1 would wrap to the largest value, so the highlight goes
            // in as it is and commit_at refuses it.
            auto text = commit_at(state, count == 0 ? state.highlight : std::min(state.highlight, count - 1));
            if (!text) return KeyHandling::keep();
            return KeyHandling::commit(std::move(*text));
        }
        case vk::enter:
            if (holds_text(box)) return KeyHandling::commit(flush(state));
            return KeyHandling::keep();
        case vk::escape:
            // Once: the letters as typed; again: the box is emptied.
            if (!box.keep_typed_letters()) box = TextBox{};
            refresh_candidates(state);
            return KeyHandling::commit();
        case vk::left:
        case vk::up: step_highlight(state, -1); return KeyHandling::keep();
        case vk::right:
        case vk::down: step_highlight(state, +1); return KeyHandling::keep();
        default: break;
    }

    if (!key.character || !is_printable(*key.character)) return flush_or_pass(state);
    const char32_t c = *key.character;
    // Digits 1 to 9 select first, and become ordinary characters only when the page has no such
    // item. 0 never selects.
    if (c >= U'1' && c <= U'9') {
        const auto slot = input::page_slot(state, static_cast<std::uint64_t>(c - U'0'));
        if (slot.valid) {
            if (auto text = commit_at(state, slot.index)) return KeyHandling::commit(std::move(*text));
        }
        return other_character(state, c);
    }
    if (is_ascii_letter(c)) {
        box.push_letter(c);
        refresh_candidates(state);
        return KeyHandling::commit();
    }
    return other_character(state, c);
}

}  // namespace veltrana::server::dispatch::key::vietnamese
