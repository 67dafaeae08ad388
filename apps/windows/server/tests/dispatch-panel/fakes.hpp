/*
 * Stands in for the engine's translator, user data store and cloud predictor with in-memory
 * versions that tests fill beforehand and inspect afterwards. ActiveRig puts an active session on
 * top of the dispatch rig, feeds letters to the engine and recomposes, so a test starts from a
 * real candidate list. Small builders make the key events, candidates, translations and the symbol
 * catalog that the tests pass in. The fakes are not installed by ActiveRig: a test moves them into
 * the engine and keeps a plain pointer when it wants to look inside later.
 */
#pragma once
// Collaborators that record what the dispatch asked of the engine, and a
// rig with an active session and a composition typed.

#include "../support/dispatch_rig.hpp"

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/panel/state.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::server::dispatch::testing {

using core::Candidate;
using core::CandidateKind;
using core::Language;
using core::Sense;
using core::Translation;

// A learning language (English) with a table of translations.
class FakeTranslator final : public core::engine::Translator {
public:
    // The transparent comparator lets lookup search with a string_view without building a string
    // first.
    std::map<std::string, Translation, std::less<>> entries;
    // One key for each store call, in call order and with repeats, so a test can also see that
    // nothing was stored.
    std::vector<std::string> personal_keys;

    std::optional<Language> language() const override { return Language::English; }
    std::optional<Translation> lookup(std::string_view key) const override {
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    // Replaces the whole translation for the key, so the next lookup returns the personal senses
    // and none of the earlier ones.
    void set_personal_entries(std::string_view key, Translation senses) override {
        personal_keys.emplace_back(key);
        entries.insert_or_assign(std::string(key), std::move(senses));
    }
};

class FakeUserData final : public core::engine::UserDataStore {
public:
    // Counted by input and word together: demoting a word under one input leaves it alone under
    // another.
    std::map<std::pair<std::string, std::string>, std::uint32_t> demotions;
    std::vector<std::string> deleted;
    std::vector<std::pair<std::string, std::string>> promoted;

    void demote(std::string_view input, std::string_view word) override { ++demotions[{std::string(input), std::string(word)}]; }
    // Erases the entry whatever its count, so a word demoted twice is back at zero after one call.
    // False means there was nothing to remove.
    bool remove_demotion(std::string_view input, std::string_view word) override {
        return demotions.erase({std::string(input), std::string(word)}) > 0;
    }
    std::uint32_t demotion_count(std::string_view input, std::string_view word) const override {
        auto it = demotions.find({std::string(input), std::string(word)});
        return it == demotions.end() ? 0 : it->second;
    }
    // Records the word and gives a fixed answer, whether or not the store ever held it. Tests that
    // need a true answer use the learning store.
    core::engine::Forgotten delete_word(std::string_view word) override {
        deleted.emplace_back(word);
        return {true, false};
    }
    void record_input_choice(std::string_view input, std::string_view, std::string_view word) override {
        promoted.emplace_back(input, word);
    }
};

// An active predictor that takes every request.
class FakePredictor final : public core::engine::CloudPredictor {
public:
    // Not owned and may stay null, in which case requests are accepted but not recorded. When set,
    // the vector has to outlive the last submit.
    std::vector<core::engine::PredictRequest>* sent = nullptr;
    bool submit(core::engine::PredictRequest request) override {
        if (sent) sent->push_back(std::move(request));
        return true;
    }
    bool is_active() const override { return true; }
};

inline constexpr std::uint64_t session_id = 7;

// Builds a translation of one sense that has text and nothing else, so its part of speech is
// empty.
inline Translation english(std::string text) {
    Translation t;
    t.language = Language::English;
    t.senses.push_back(Sense{std::nullopt, std::move(text), std::nullopt, std::nullopt, false});
    return t;
}

// A rig whose session 7 (protocol 9) is active.
struct ActiveRig : DispatchRig {
    explicit ActiveRig(options::EngineOptions options = {}) : DispatchRig(std::move(options)) {
        // Protocol 9 lets clicks and menus through; tests lower it to 7 to get a text service that
        // is refused them.
        state.sessions[session_id] = SessionInfo{std::nullopt, 9, false, std::nullopt, std::nullopt};
        state.active_session = session_id;
    }

    // Adds to the composition already there, so a test that wants a fresh one has to commit or
    // reset first. The list is rebuilt once, after the last letter.
    void type(std::string_view letters) {
        for (char c : letters) state.engine.type_char(static_cast<unsigned char>(c));
        state.recompose();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing slot
    // marks the test as failed and yields an empty string instead of reading an empty optional.
    std::string text_at(std::uint64_t index) const {
        auto c = state.candidate_at(index);
        EXPECT_TRUE(c.has_value()) << index;
        return c ? c->text : std::string();
    }
};

// A key by its virtual-key code.
inline protocol::KeyEvent vk(std::uint32_t virtual_key, bool shift = false) {
    protocol::KeyEvent k;
    k.virtual_key = virtual_key;
    k.modifiers.shift = shift;
    return k;
}

// A typed character with the virtual key a keyboard reports for it.
inline protocol::KeyEvent ch(char32_t c) {
    protocol::KeyEvent k;
    // Letter keys report the code of the capital: 'n' is 0x6E and gives 0x4E. Other characters
    // keep their own value, so '3' gives 0x33.
    k.virtual_key = c >= U'a' && c <= U'z' ? c - 0x20 : c;
    k.character = c;
    return k;
}

inline Candidate entry(std::string text, CandidateKind kind = CandidateKind::Symbol) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

// A small catalog: two symbol categories and one emoji category.
inline const core::panel::Catalog& test_catalog() {
    // Built once and kept until the program ends, because panel states are created from its
    // address.
    static const core::panel::Catalog catalog = [] {
        core::panel::Catalog c;
        // Twelve entries are chosen for the grid tests: at ten columns they make one full row and
        // a second row of two.
        core::panel::Category punctuation{"标点", {}, core::panel::symbols_kind};
        for (const char* s : {"，", "。", "！", "？", "；", "：", "、", "…", "—", "·", "「", "」"}) {
            punctuation.items.push_back(entry(s));
        }
        core::panel::Category math{"数学", {entry("＋"), entry("－"), entry("×"), entry("÷")}, core::panel::symbols_kind};
        core::panel::Category faces{"笑脸", {entry("😀", CandidateKind::Emoji), entry("😂", CandidateKind::Emoji)},
                                    core::panel::emoji_kind};
        c.categories = {std::move(punctuation), std::move(math), std::move(faces)};
        return c;
    }();
    return catalog;
}

}  // namespace veltrana::server::dispatch::testing
