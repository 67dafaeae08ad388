/*
 * Builds a DispatchState on a nine-word dictionary and a small bigram model, so that dispatch
 * tests need neither installed data nor real windows. The state calls the two UI handles, which
 * write into one shared UiCalls; a test drives the state and then reads the calls. The handles
 * never clear the record, so it covers the whole life of the rig unless the test resets it.
 */
#pragma once
// A dispatch state over a small engine, with UI handles that record what
// they were asked to show. Shared by the dispatch tests.

#include "dispatch/state.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/bigram_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::server::dispatch::testing {

// The lists hold views in call order, so back() is the latest. A hide raises a counter and removes
// nothing, so a non-empty shown does not mean that candidates are still visible.
struct UiCalls {
    std::vector<ui::CandidatesView> shown;
    std::vector<ui::PanelView> panels;
    std::vector<ui::Appearance> appearances;
    std::vector<ui::CandidateMenu> menus;
    std::vector<ui::CandidateEdit> edits;
    std::vector<ui::StatusBarState> status_bars;
    int hides = 0;
    int panel_hides = 0;
    int menu_hides = 0;
    int status_hides = 0;
    int settings = 0;
    int legacy_settings = 0;
    int downloads = 0;
};

class RecordingCandidateUi final : public ui::CandidateUi {
public:
    explicit RecordingCandidateUi(std::shared_ptr<UiCalls> calls) : calls_(std::move(calls)) {}
    void show_candidates(const ui::CandidatesView& view) override { calls_->shown.push_back(view); }
    void hide_candidates() override { ++calls_->hides; }
    void show_symbol_panel(const ui::PanelView& view, const std::optional<ui::ScreenRect>&) override {
        calls_->panels.push_back(view);
    }
    void hide_symbol_panel() override { ++calls_->panel_hides; }
    void apply_appearance(const ui::Appearance& a) override { calls_->appearances.push_back(a); }
    void show_candidate_menu(const ui::CandidateMenu& m) override { calls_->menus.push_back(m); }
    void edit_candidate(const ui::CandidateEdit& e) override { calls_->edits.push_back(e); }
    void hide_candidate_menu() override { ++calls_->menu_hides; }

private:
    std::shared_ptr<UiCalls> calls_;
};

class RecordingStatusUi final : public ui::StatusUi {
public:
    explicit RecordingStatusUi(std::shared_ptr<UiCalls> calls) : calls_(std::move(calls)) {}
    void show_status_bar(const ui::StatusBarState& s) override { calls_->status_bars.push_back(s); }
    void hide_status_bar() override { ++calls_->status_hides; }
    void open_settings() override { ++calls_->settings; }
    void open_legacy_settings() override { ++calls_->legacy_settings; }
    void open_download_page() override { ++calls_->downloads; }

private:
    std::shared_ptr<UiCalls> calls_;
};

// Tab-separated word, pinyin and weight. The readings ni hao, ni and hao each have a strong and a
// weak word (5000 against 20 for ni hao), while zhong guo has a single one.
inline constexpr std::string_view rig_dictionary =
    "你好\tni hao\t5000\n拟好\tni hao\t20\n你\tni\t3000\n泥\tni\t800\n好\thao\t4000\n号\thao\t900\n"
    "中国\tzhong guo\t6000\n中\tzhong\t3000\n国\tguo\t2500\n";

inline core::engine::Engine rig_engine(std::string_view dictionary = rig_dictionary) {
    auto dict = veltrana::dictionary::Dictionary::parse_text(dictionary);
    // A dictionary text passed in by a test has to parse, since the result is dereferenced below.
    EXPECT_TRUE(dict.ok());
    // Word counts first, then counts of pairs. After the sentence start 你好 and 中国 are equally
    // frequent (2000), so neither gains from its position.
    auto model = lm::BigramModel::from_tsv("<s>\t100000\n你好\t5000\n中国\t6000\n你\t3000\n好\t4000\n",
                                           "<s>\t你好\t2000\n<s>\t中国\t2000\n");
    EXPECT_TRUE(model.ok());
    auto engine = core::engine::Engine::create(std::move(*dict))
                      .with_language_model(std::make_unique<lm::BigramModel>(std::move(*model)));
    engine.hold_selections = false;
    return engine;
}

// The state with recording handles installed.
struct DispatchRig {
    // Both handles hold this pointer too, so the record stays valid even if the state drops or
    // replaces them.
    std::shared_ptr<UiCalls> calls = std::make_shared<UiCalls>();
    DispatchState state;

    explicit DispatchRig(options::EngineOptions options = {}, std::string_view dictionary = rig_dictionary)
        : state(rig_engine(dictionary), std::move(options)) {
        state.set_candidate_ui(std::make_unique<RecordingCandidateUi>(calls));
        state.set_status_ui(std::make_unique<RecordingStatusUi>(calls));
    }
};

}  // namespace veltrana::server::dispatch::testing
