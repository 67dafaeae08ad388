#pragma once
// The host the text service's rules run on inside a Windows program: the
// framework's thread manager, keystroke manager, compartments and sources,
// and the window system's keyboard, menus and timers.

#include <windows.h>
#include <msctf.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/host.hpp"
#include "tsf_context.hpp"
#include "tsf_interfaces.hpp"

namespace veltrana::tsf::win {

class TsfUiElementManager;

// The sinks the host advises: one object (the text service) answers them.
struct Sinks {
    ITfKeyEventSink* key = nullptr;
    ITfThreadFocusSink* thread_focus = nullptr;
    ITfInputProcessorProfileActivationSink* profile_activation = nullptr;
    ITfCompartmentEventSink* compartment = nullptr;
};

class TsfHost final : public host::Host {
public:
    TsfHost(ITfThreadMgr* thread_manager, TfClientId client, Sinks sinks);
    ~TsfHost() override;
    TsfHost(const TsfHost&) = delete;
    TsfHost& operator=(const TsfHost&) = delete;

    // Which compartment a change notice names; none for others.
    static std::optional<host::Compartment> compartment_of(REFGUID guid);

    std::uint64_t thread_id() override;
    std::optional<std::string> program_name() override;

    host::Status advise_key_sink() override;
    void unadvise_key_sink() override;
    bool key_pressed(std::uint32_t virtual_key) override;
    bool key_toggled(std::uint32_t virtual_key) override;
    bool key_pressed_now(std::uint32_t virtual_key) override;
    std::optional<char32_t> key_character(std::uint32_t virtual_key) override;
    std::uint32_t send_arrow_keys(bool right, std::uint32_t count) override;
    bool browser_engine_host() override;
    host::Status preserve_key(const host::Guid& guid, host::PreservedKey key, std::string_view description) override;
    void unpreserve_key(const host::Guid& guid, host::PreservedKey key) override;

    bool thread_has_focus() override;
    host::Status advise_thread_focus() override;
    void unadvise_thread_focus() override;
    host::Status advise_profile_activation() override;
    host::ContextPtr focused_context() override;
    host::Foreground foreground() override;
    std::pair<std::int32_t, std::int32_t> cursor_position() override;
    bool on_monitor(std::int32_t x, std::int32_t y) override;

    std::optional<std::int32_t> read_compartment(host::Compartment which) override;
    host::Status write_compartment(host::Compartment which, std::int32_t value) override;
    host::Status watch_compartment(host::Compartment which) override;
    void unwatch_compartment(host::Compartment which) override;

    host::UiElementManager* ui_element_manager() override;
    host::Status add_lang_bar_item(std::shared_ptr<host::LangBarItem> item) override;
    void remove_lang_bar_item(const std::shared_ptr<host::LangBarItem>& item) override;

    host::MenuWindow focused_view_window() override;
    std::optional<std::uint64_t> foreground_window_of_thread() override;
    std::uint32_t track_popup_menu(std::uint64_t window, std::span<const host::MenuItem> items, std::int32_t x,
                                   std::int32_t y) override;
    void allow_set_foreground() override;

    base::Result<std::uint64_t, host::HostError> start_timer(std::chrono::milliseconds period,
                                                           std::function<void()> tick) override;
    void stop_timer(std::uint64_t timer) override;

private:
    Com<ITfCompartment> thread_compartment(host::Compartment which);
    template <typename Interface>
    Com<Interface> thread_manager_as(REFIID iid);

    Com<ITfThreadMgr> thread_manager_;
    TfClientId client_;
    Sinks sinks_;
    bool key_sink_advised_ = false;
    DWORD thread_focus_cookie_ = TF_INVALID_COOKIE;
    DWORD profile_cookie_ = TF_INVALID_COOKIE;
    std::map<int, DWORD> compartment_cookies_;
    std::optional<bool> browser_engine_;
    std::unique_ptr<TsfUiElementManager> ui_elements_;
    // The framework's button object of each item on the language bar.
    std::vector<std::pair<std::shared_ptr<host::LangBarItem>, Com<ITfLangBarItemButton>>> buttons_;
};

// The engine's process id as the last verified pipe named it; 0 before.
DWORD engine_process_id();
void set_engine_process_id(DWORD pid);

}  // namespace veltrana::tsf::win
