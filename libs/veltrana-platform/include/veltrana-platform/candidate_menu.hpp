#pragma once
// The context menu of a candidate: which items a right click shows, their
// identifiers and labels, and carrying out the items that change settings
// or learning data (pin and unpin as custom phrases in config.toml, move a
// word down or back up, promote it, delete what was learned). Every action
// ends in one line for the user. The two translation items are the
// window's: it opens the translation editor or starts a regeneration.
//
// Nothing is kept here: the stored phrase list comes fresh with every call,
// and showing the menu works on a copy of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/phrases.hpp"

namespace veltrana::platform {

enum class CandidateKind : std::uint8_t {
    Chinese,
    Code,
    English,
    Cloud,
    Shortcut,
    Custom,
    Emoji,
    Kaomoji,
    Symbol,
    Sentence,
    Generated,
};

// A candidate as far as the menu looks at it.
struct Candidate {
    CandidateKind kind = CandidateKind::Chinese;
    std::string text;
};

namespace candidate_menu {

// The identifier in the menu is the kind plus 1.
enum class MenuItemKind : std::uint8_t {
    EditTranslation = 0,
    RegenerateTranslation = 1,
    Pin = 2,
    Unpin = 3,
    Demote = 4,
    Undemote = 5,
    Delete = 6,
    Promote = 7,
};

std::uint32_t item_id(MenuItemKind kind);
// The kind of an identifier coming back from the menu; none outside 1..8.
std::optional<MenuItemKind> kind_of_id(std::uint32_t id);
// The item's label in the UI language.
std::string label(MenuItemKind kind);

struct TranslationKey {
    std::string key;
    std::string language;
};

// The current input as a custom phrase code, with the candidate's text.
struct PhraseCode {
    std::string code;
    std::string text;
};

// What deleting a candidate from the learning data removed.
struct Forgotten {
    bool user_word = false;
    bool learning = false;
};

// What the menu asks of the engine and its learning data. Every answer
// defaults to "nothing here", so a bare MenuEngine offers no item that
// needs the engine. A save that fails returns its reason, which the user
// sees.
class MenuEngine {
public:
    virtual ~MenuEngine() = default;

    // The key of the candidate's translation; none for English candidates,
    // without a learning language, or when nothing translates it.
    virtual std::optional<TranslationKey> translation_key_for(const Candidate&) const { return std::nullopt; }
    virtual bool prediction_enabled() const { return false; }
    // None while the input is empty, longer than 32 bytes, not all a-z, or
    // marked by the engine as unusable as a code.
    virtual std::optional<PhraseCode> code_for_phrase(const Candidate&) const { return std::nullopt; }
    // False for custom phrase candidates and without input.
    virtual bool candidate_takes_input_actions(const Candidate&) const { return false; }
    virtual std::uint32_t candidate_demotion_count(const Candidate&) const { return 0; }
    virtual base::Result<void, std::string> demote_candidate(const Candidate&) { return {}; }
    virtual base::Result<void, std::string> undemote_candidate(const Candidate&) { return {}; }
    // Under an arbitrary learning key ("vi:" and the composed text).
    virtual std::uint32_t demotion_count(std::string_view /*key*/, std::string_view /*word*/) const { return 0; }
    virtual base::Result<void, std::string> demote_and_save(std::string_view /*key*/, std::string_view /*word*/) {
        return {};
    }
    virtual base::Result<void, std::string> undemote_and_save(std::string_view /*key*/, std::string_view /*word*/) {
        return {};
    }
    virtual base::Result<void, std::string> promote_and_save(std::string_view /*key*/, std::string_view /*word*/) {
        return {};
    }
    // learning::delete_candidate.
    virtual Forgotten delete_candidate(const Candidate&) { return {}; }
};

// The line after a delete: the user word went, or its learning records
// went, or there was nothing to delete.
std::string forget_result_text(Forgotten forgotten, std::string_view text);

// A candidate of the secondary (Vietnamese) composition.
struct SecondarySubject {
    std::string language_code;  // "vi"
    std::string composed;       // the letters typed
    std::string language;       // handed back with a regeneration request
};

struct MenuOutcome {
    std::string message;
    // The custom phrases in the file changed: the caller reloads them.
    bool phrases_changed = false;
};

struct SecondaryMenuOutcome {
    std::string message;
    // Set when the caller is to regenerate the translation, in this language.
    std::optional<std::string> regenerate_language;
};

// The items for an ordinary candidate, in menu order. `stored` is the
// phrase list as config.toml holds it now (empty when it cannot be read).
std::vector<MenuItemKind> items_for(const MenuEngine& engine, const Candidate& candidate,
                                    std::span<const CustomPhrase> stored);
std::vector<MenuItemKind> items_for_secondary(const MenuEngine& engine, const Candidate& candidate,
                                              const SecondarySubject& subject);

// Carries out an item on an ordinary candidate. Pin and unpin rewrite the
// phrases of `config_path` (none: the path cannot be formed).
MenuOutcome pin_to_config(MenuItemKind kind, MenuEngine& engine, const Candidate& candidate,
                          const std::optional<std::filesystem::path>& config_path,
                          std::span<const CustomPhrase> stored);
// Carries out an item on a secondary candidate; none for items that do
// nothing there.
std::optional<SecondaryMenuOutcome> run_secondary(MenuItemKind kind, MenuEngine& engine, const Candidate& candidate,
                                                  const SecondarySubject& subject);

}  // namespace candidate_menu

}  // namespace veltrana::platform
