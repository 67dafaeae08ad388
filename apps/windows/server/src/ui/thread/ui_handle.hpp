#pragma once
// The dispatch's way to the UI thread: each request becomes one command on
// the UI thread's queue and returns at once. Copies share the queue; once
// the UI thread has ended, requests are dropped.

#include "ui/handles.hpp"
#include "ui/thread/command_queue.hpp"

#include <memory>

namespace veltrana::server::ui {

class UiHandle final : public CandidateUi, public StatusUi {
public:
    explicit UiHandle(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}

    void show_candidates(const CandidatesView& view) override;
    void hide_candidates() override;
    void show_symbol_panel(const PanelView& view, const std::optional<ScreenRect>& anchor) override;
    void hide_symbol_panel() override;
    void apply_appearance(const Appearance& appearance) override;
    void show_candidate_menu(const CandidateMenu& menu) override;
    void edit_candidate(const CandidateEdit& edit) override;
    void hide_candidate_menu() override;

    void show_status_bar(const StatusBarState& state) override;
    void hide_status_bar() override;
    void open_settings() override;
    void open_legacy_settings() override;
    void open_download_page() override;

private:
    void post(UiCommand command) { (void)queue_->push(std::move(command)); }

    std::shared_ptr<CommandQueue> queue_;
};

}  // namespace veltrana::server::ui
