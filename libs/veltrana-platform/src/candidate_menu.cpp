/*
 * Decides what a candidate's context menu offers and carries out the chosen item. items_for() and
 * items_for_secondary() build the lists by asking the engine, and item_id() and kind_of_id()
 * convert between kinds and menu numbers. A chosen item goes to pin_to_config() for a main
 * candidate or to run_secondary() for a secondary one. Pins are written to the configuration file,
 * while demotions, promotions and deletions go through the engine. The outcome carries the text to
 * show the user.
 */
#include "veltrana-platform/candidate_menu.hpp"

#include <algorithm>
#include <utility>

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::platform::candidate_menu {

namespace {

// Indexed by the numeric value of MenuItemKind in label(), so the order here must follow the enum.
// A new kind needs an entry here and a higher upper bound in kind_of_id().
constexpr std::string_view label_keys[] = {
    "candidate_menu.edit_translation", "candidate_menu.regenerate_translation",
    "candidate_menu.pin",              "candidate_menu.unpin",
    "candidate_menu.demote",           "candidate_menu.undemote",
    "candidate_menu.delete",           "candidate_menu.promote",
};

// Code "en" and composed text "nihao" give "en:nihao". The menu's demotion count and the actions
// in run_secondary() must use the same key, or Undemote would be offered for another entry than
// the one changed.
std::string learning_key(const SecondarySubject& subject) { return subject.language_code + ":" + subject.composed; }

// A learning change that did not reach the disk is not reported as done:
// the user would trust an order that is gone at the next start.
std::string not_saved(std::string_view error) {
    VLOG_WARN("veltrana_platform::candidate_menu", "学习数据没存上", base::log::field("error", error));
    return catalog::text_with_args("candidate_menu.not_saved", {{"error", error}});
}

std::string with_text(std::string_view key, std::string_view text) { return catalog::text_with_args(key, {{"text", text}}); }

// Edits a copy of the stored phrases and rewrites the configuration from it; `stored` itself stays
// as it was. The outcome's second value is set to true only after the rewrite succeeded.
MenuOutcome pin_or_unpin(MenuItemKind kind, const MenuEngine& engine, const Candidate& candidate,
                         const std::optional<std::filesystem::path>& config_path, std::span<const CustomPhrase> stored) {
    auto code = engine.code_for_phrase(candidate);
    if (!code) return {with_text("candidate_menu.cant_pin", candidate.text)};
    std::vector<CustomPhrase> phrases(stored.begin(), stored.end());
    bool changed = kind == MenuItemKind::Pin ? custom_phrase::pin(phrases, code->code, code->text)
                                             : custom_phrase::remove(phrases, code->code, code->text);
    // Tested before the path, so a pin that alters nothing is reported as unchanged even without a
    // configuration file, and the file is not rewritten for it.
    if (!changed) return {with_text("candidate_menu.unchanged", code->text)};
    if (!config_path) return {catalog::lookup_catalog_text("candidate_menu.no_config")};
    if (auto written = config::phrases::rewrite(*config_path, phrases); !written) {
        VLOG_WARN("veltrana_platform::candidate_menu", "置顶写配置失败", base::log::field("error", written.error()));
        return {catalog::text_with_args("candidate_menu.not_saved", {{"error", written.error()}})};
    }
    if (kind == MenuItemKind::Pin) {
        return {catalog::text_with_args("candidate_menu.pinned", {{"text", code->text}, {"code", code->code}}), true};
    }
    return {with_text("candidate_menu.unpinned", code->text), true};
}

}  // namespace

// Numbers start at 1, which leaves 0 free of any item: the kind with value 0 becomes 1.
std::uint32_t item_id(MenuItemKind kind) { return static_cast<std::uint32_t>(kind) + 1; }

// The inverse of item_id(): 1 to 8 map to the values 0 to 7, and every other number gives none.
std::optional<MenuItemKind> kind_of_id(std::uint32_t id) {
    if (id < 1 || id > 8) return std::nullopt;
    return static_cast<MenuItemKind>(id - 1);
}

std::string label(MenuItemKind kind) {
    // The remainder keeps the index inside the array: with eight keys, a value of 8 would take
    // entry 0 instead of reading past the end.
    return catalog::lookup_catalog_text(label_keys[static_cast<std::size_t>(kind) % std::size(label_keys)]);
}

// When both flags are set, only the removed user word is reported.
std::string forget_result_text(Forgotten forgotten, std::string_view text) {
    if (forgotten.user_word) return with_text("forget.user_word", text);
    if (forgotten.learning) return with_text("forget.learning", text);
    return with_text("forget.nothing", text);
}

// The order of the pushes is the order of the menu. The engine is only queried here, and several
// items depend on its current state, so the list holds for this moment and this candidate.
std::vector<MenuItemKind> items_for(const MenuEngine& engine, const Candidate& candidate,
                                    std::span<const CustomPhrase> stored) {
    std::vector<MenuItemKind> items;
    if (engine.translation_key_for(candidate)) {
        items.push_back(MenuItemKind::EditTranslation);
        if (engine.prediction_enabled()) items.push_back(MenuItemKind::RegenerateTranslation);
    }
    if (auto code = engine.code_for_phrase(candidate)) {
        // Offered only when pinning would change something.
        std::vector<CustomPhrase> copy(stored.begin(), stored.end());
        // pin() alters the list it is given, so the trial runs on a copy.
        if (custom_phrase::pin(copy, code->code, code->text)) items.push_back(MenuItemKind::Pin);
        bool stored_here = std::any_of(stored.begin(), stored.end(), [&](const CustomPhrase& p) {
            return p.code == code->code && p.text == code->text;
        });
        // Both conditions are needed: a candidate of another kind may have the same code and text
        // as a stored phrase, and a custom candidate need not be among the stored ones.
        if (candidate.kind == CandidateKind::Custom && stored_here) items.push_back(MenuItemKind::Unpin);
    }
    if (engine.candidate_takes_input_actions(candidate)) {
        items.push_back(MenuItemKind::Demote);
        if (engine.candidate_demotion_count(candidate) != 0) items.push_back(MenuItemKind::Undemote);
    }
    switch (candidate.kind) {
        case CandidateKind::Chinese:
        case CandidateKind::Code:
        case CandidateKind::English:
        case CandidateKind::Cloud: items.push_back(MenuItemKind::Delete); break;
        // The remaining kinds, Custom among them, get no Delete; a custom phrase is taken away
        // with Unpin.
        default: break;
    }
    return items;
}

// Promote and Demote are offered unconditionally, and Undemote only while a demotion is recorded
// under the subject's key.
std::vector<MenuItemKind> items_for_secondary(const MenuEngine& engine, const Candidate& candidate,
                                              const SecondarySubject& subject) {
    std::vector<MenuItemKind> items{MenuItemKind::Promote, MenuItemKind::Demote};
    if (engine.demotion_count(learning_key(subject), candidate.text) != 0) items.push_back(MenuItemKind::Undemote);
    if (engine.prediction_enabled()) items.push_back(MenuItemKind::RegenerateTranslation);
    return items;
}

// Handles more than pins: demotions and deletion go to the engine, and `config_path` and `stored`
// matter only for Pin and Unpin.
MenuOutcome pin_to_config(MenuItemKind kind, MenuEngine& engine, const Candidate& candidate,
                          const std::optional<std::filesystem::path>& config_path,
                          std::span<const CustomPhrase> stored) {
    switch (kind) {
        case MenuItemKind::Pin:
        case MenuItemKind::Unpin: return pin_or_unpin(kind, engine, candidate, config_path, stored);
        case MenuItemKind::Demote:
            if (auto saved = engine.demote_candidate(candidate); !saved) return {not_saved(saved.error())};
            return {with_text("candidate_menu.demoted", candidate.text)};
        case MenuItemKind::Undemote:
            if (auto saved = engine.undemote_candidate(candidate); !saved) return {not_saved(saved.error())};
            return {with_text("candidate_menu.undemoted", candidate.text)};
        case MenuItemKind::Delete: return {forget_result_text(engine.delete_candidate(candidate), candidate.text)};
        // Editing or regenerating a translation ends here, and so does Promote, which items_for()
        // does not offer.
        default: return {catalog::lookup_catalog_text("candidate_menu.needs_window")};
    }
}

// None means the kind is not an action for a secondary candidate, as with Pin or Delete; a failed
// save still gives an outcome, with the error text.
std::optional<SecondaryMenuOutcome> run_secondary(MenuItemKind kind, MenuEngine& engine, const Candidate& candidate,
                                                  const SecondarySubject& subject) {
    const std::string key = learning_key(subject);
    const std::string& word = candidate.text;
    base::Result<void, std::string> saved;
    std::string done;
    switch (kind) {
        case MenuItemKind::RegenerateTranslation:
            // Nothing is started here. The language in the second field marks the request for the
            // caller; the other outcomes leave it empty.
            return SecondaryMenuOutcome{"模型正在重新生成译词…", subject.language};
        case MenuItemKind::Demote:
            saved = engine.demote_and_save(key, word);
            // The success text is prepared before the result is looked at and dropped below if the
            // save failed.
            done = "「" + word + "」已降权";
            break;
        case MenuItemKind::Undemote:
            saved = engine.undemote_and_save(key, word);
            done = "已取消「" + word + "」的降权";
            break;
        case MenuItemKind::Promote:
            saved = engine.promote_and_save(key, word);
            done = "「" + word + "」已提权";
            break;
        default: return std::nullopt;
    }
    if (!saved) return SecondaryMenuOutcome{not_saved(saved.error()), std::nullopt};
    return SecondaryMenuOutcome{std::move(done), std::nullopt};
}

}  // namespace veltrana::platform::candidate_menu
