#include "tsf_host.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "candidate_element.hpp"
#include "guids.hpp"
#include "lang_bar_button.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::tsf::win {

namespace {

std::atomic<DWORD> engine_pid{0};

GUID to_guid(const host::Guid& g) {
    GUID out{};
    out.Data1 = g.data1;
    out.Data2 = g.data2;
    out.Data3 = g.data3;
    for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[i];
    return out;
}

const GUID& thread_compartment_guid(host::Compartment which) {
    if (which == host::Compartment::Conversion) return guid_compartment_keyboard_inputmode_conversion;
    return GUID_COMPARTMENT_KEYBOARD_OPENCLOSE;
}

TF_PRESERVEDKEY to_preserved(host::PreservedKey key) {
    TF_PRESERVEDKEY out{};
    out.uVKey = key.virtual_key;
    if (key.modifiers & host::mod_alt) out.uModifiers |= TF_MOD_ALT;
    if (key.modifiers & host::mod_ctrl) out.uModifiers |= TF_MOD_CONTROL;
    if (key.modifiers & host::mod_shift) out.uModifiers |= TF_MOD_SHIFT;
    // The framework preserves no combination with the Windows key.
    return out;
}

host::Status failed(const char* what, HRESULT hr) { return base::err(error_of(what, hr)); }

// The thread's timers, by the id the window system gave them. The text
// service runs on one thread of the host, which is the one that receives
// its timer messages.
std::mutex timers_mutex;
std::map<UINT_PTR, std::function<void()>>& timers() {
    static std::map<UINT_PTR, std::function<void()>> map;
    return map;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
    std::function<void()> tick;
    {
        std::lock_guard lock(timers_mutex);
        const auto it = timers().find(id);
        if (it == timers().end()) return;
        tick = it->second;
    }
    tick();
}

INPUT key_input(WORD virtual_key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (virtual_key == VK_LEFT || virtual_key == VK_RIGHT) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

}  // namespace

DWORD engine_process_id() { return engine_pid.load(); }
void set_engine_process_id(DWORD pid) { engine_pid.store(pid); }

TsfHost::TsfHost(ITfThreadMgr* thread_manager, TfClientId client, Sinks sinks)
    : thread_manager_(Com<ITfThreadMgr>::shared(thread_manager)), client_(client), sinks_(sinks) {}

TsfHost::~TsfHost() {
    for (const auto& [which, cookie] : std::map<int, DWORD>(compartment_cookies_)) {
        unwatch_compartment(static_cast<host::Compartment>(which));
    }
    unadvise_thread_focus();
    unadvise_key_sink();
    if (profile_cookie_ != TF_INVALID_COOKIE) {
        if (auto source = thread_manager_as<ITfSource>(IID_ITfSource)) source->UnadviseSink(profile_cookie_);
    }
    // A button the bar still holds must not reach into this host later.
    while (!buttons_.empty()) remove_lang_bar_item(std::shared_ptr<host::LangBarItem>(buttons_.back().first));
}

template <typename Interface>
Com<Interface> TsfHost::thread_manager_as(REFIID iid) {
    Com<Interface> out;
    if (thread_manager_) thread_manager_->QueryInterface(iid, reinterpret_cast<void**>(out.out()));
    return out;
}

std::optional<host::Compartment> TsfHost::compartment_of(REFGUID guid) {
    if (IsEqualGUID(guid, GUID_COMPARTMENT_KEYBOARD_OPENCLOSE)) return host::Compartment::OpenClose;
    if (IsEqualGUID(guid, guid_compartment_keyboard_inputmode_conversion)) return host::Compartment::Conversion;
    return std::nullopt;
}

std::uint64_t TsfHost::thread_id() { return GetCurrentThreadId(); }

std::optional<std::string> TsfHost::program_name() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    std::wstring_view path(buffer, length);
    const auto slash = path.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos) path.remove_prefix(slash + 1);
    return from_wide(path);
}

host::Status TsfHost::advise_key_sink() {
    auto keystrokes = thread_manager_as<ITfKeystrokeMgr>(IID_ITfKeystrokeMgr);
    if (!keystrokes) return failed("ITfKeystrokeMgr", E_NOINTERFACE);
    const HRESULT hr = keystrokes->AdviseKeyEventSink(client_, sinks_.key, TRUE);
    if (FAILED(hr)) return failed("AdviseKeyEventSink", hr);
    key_sink_advised_ = true;
    return host::ok();
}

void TsfHost::unadvise_key_sink() {
    if (!key_sink_advised_) return;
    if (auto keystrokes = thread_manager_as<ITfKeystrokeMgr>(IID_ITfKeystrokeMgr)) {
        keystrokes->UnadviseKeyEventSink(client_);
    }
    key_sink_advised_ = false;
}

bool TsfHost::key_pressed(std::uint32_t virtual_key) {
    return (GetKeyState(static_cast<int>(virtual_key)) & 0x8000) != 0;
}

bool TsfHost::key_toggled(std::uint32_t virtual_key) {
    return (GetKeyState(static_cast<int>(virtual_key)) & 0x0001) != 0;
}

bool TsfHost::key_pressed_now(std::uint32_t virtual_key) {
    return (GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000) != 0;
}

std::optional<char32_t> TsfHost::key_character(std::uint32_t virtual_key) {
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return std::nullopt;
    const HKL layout = GetKeyboardLayout(0);
    const UINT scan = MapVirtualKeyExW(virtual_key, MAPVK_VK_TO_VSC, layout);
    wchar_t text[8] = {};
    // Flag 4: the call leaves the keyboard's dead-key state alone.
    const int got = ToUnicodeEx(virtual_key, scan, state, text, 8, 4, layout);
    if (got == 1) {
        if (IS_HIGH_SURROGATE(text[0]) || IS_LOW_SURROGATE(text[0])) return std::nullopt;
        return static_cast<char32_t>(text[0]);
    }
    if (got == 2 && IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1])) {
        return static_cast<char32_t>(0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00));
    }
    return std::nullopt;
}

std::uint32_t TsfHost::send_arrow_keys(bool right, std::uint32_t count) {
    std::vector<INPUT> inputs;
    std::uint32_t shift_events = 0;
    std::vector<WORD> held;
    for (WORD shift : {static_cast<WORD>(VK_LSHIFT), static_cast<WORD>(VK_RSHIFT)}) {
        if ((GetAsyncKeyState(shift) & 0x8000) != 0) held.push_back(shift);
    }
    for (WORD shift : held) inputs.push_back(key_input(shift, true));
    const WORD arrow = right ? VK_RIGHT : VK_LEFT;
    // A caret is never moved further than a long line: the count comes from
    // the engine.
    const std::uint32_t bounded = count > 4096 ? 4096 : count;
    for (std::uint32_t i = 0; i < bounded; ++i) {
        inputs.push_back(key_input(arrow, false));
        inputs.push_back(key_input(arrow, true));
    }
    for (WORD shift : held) inputs.push_back(key_input(shift, false));
    shift_events = static_cast<std::uint32_t>(held.size() * 2);
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return shift_events;
}

bool TsfHost::browser_engine_host() {
    if (!browser_engine_) {
        const HMODULE main = GetModuleHandleW(nullptr);
        browser_engine_ = (main != nullptr && GetProcAddress(main, "GetHandleVerifier") != nullptr) ||
                          GetModuleHandleW(L"libcef.dll") != nullptr;
    }
    return *browser_engine_;
}

host::Status TsfHost::preserve_key(const host::Guid& guid, host::PreservedKey key, std::string_view description) {
    auto keystrokes = thread_manager_as<ITfKeystrokeMgr>(IID_ITfKeystrokeMgr);
    if (!keystrokes) return failed("ITfKeystrokeMgr", E_NOINTERFACE);
    const GUID id = to_guid(guid);
    const TF_PRESERVEDKEY preserved = to_preserved(key);
    const std::wstring text = to_wide(description);
    const HRESULT hr = keystrokes->PreserveKey(client_, id, &preserved, text.c_str(), static_cast<ULONG>(text.size()));
    return FAILED(hr) ? failed("PreserveKey", hr) : host::ok();
}

void TsfHost::unpreserve_key(const host::Guid& guid, host::PreservedKey key) {
    auto keystrokes = thread_manager_as<ITfKeystrokeMgr>(IID_ITfKeystrokeMgr);
    if (!keystrokes) return;
    const GUID id = to_guid(guid);
    const TF_PRESERVEDKEY preserved = to_preserved(key);
    keystrokes->UnpreserveKey(id, &preserved);
}

bool TsfHost::thread_has_focus() {
    BOOL focus = FALSE;
    return thread_manager_ && SUCCEEDED(thread_manager_->IsThreadFocus(&focus)) && focus;
}

host::Status TsfHost::advise_thread_focus() {
    auto source = thread_manager_as<ITfSource>(IID_ITfSource);
    if (!source) return failed("ITfSource", E_NOINTERFACE);
    DWORD cookie = TF_INVALID_COOKIE;
    const HRESULT hr = source->AdviseSink(IID_ITfThreadFocusSink, sinks_.thread_focus, &cookie);
    if (FAILED(hr)) return failed("AdviseSink(ITfThreadFocusSink)", hr);
    thread_focus_cookie_ = cookie;
    return host::ok();
}

void TsfHost::unadvise_thread_focus() {
    if (thread_focus_cookie_ == TF_INVALID_COOKIE) return;
    if (auto source = thread_manager_as<ITfSource>(IID_ITfSource)) source->UnadviseSink(thread_focus_cookie_);
    thread_focus_cookie_ = TF_INVALID_COOKIE;
}

host::Status TsfHost::advise_profile_activation() {
    auto source = thread_manager_as<ITfSource>(IID_ITfSource);
    if (!source) return failed("ITfSource", E_NOINTERFACE);
    DWORD cookie = TF_INVALID_COOKIE;
    const HRESULT hr =
        source->AdviseSink(IID_ITfInputProcessorProfileActivationSink, sinks_.profile_activation, &cookie);
    if (FAILED(hr)) return failed("AdviseSink(ITfInputProcessorProfileActivationSink)", hr);
    profile_cookie_ = cookie;
    return host::ok();
}

host::ContextPtr TsfHost::focused_context() {
    if (!thread_manager_) return nullptr;
    Com<ITfDocumentMgr> document;
    if (FAILED(thread_manager_->GetFocus(document.out())) || !document) return nullptr;
    Com<ITfContext> context;
    if (FAILED(document->GetTop(context.out())) || !context) return nullptr;
    return wrap_context(context.get(), client_);
}

host::Foreground TsfHost::foreground() {
    const HWND window = GetForegroundWindow();
    if (window == nullptr) return host::Foreground::None;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId()) return host::Foreground::OwnProcess;
    wchar_t class_name[64] = {};
    if (GetClassNameW(window, class_name, 64) > 0 && lstrcmpW(class_name, L"ApplicationFrameWindow") == 0) {
        return host::Foreground::PackagedAppFrame;
    }
    return host::Foreground::Other;
}

std::pair<std::int32_t, std::int32_t> TsfHost::cursor_position() {
    POINT point{};
    if (!GetCursorPos(&point)) return {0, 0};
    return {point.x, point.y};
}

bool TsfHost::on_monitor(std::int32_t x, std::int32_t y) {
    return MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL) != nullptr;
}

Com<ITfCompartment> TsfHost::thread_compartment(host::Compartment which) {
    Com<ITfCompartment> compartment;
    auto manager = thread_manager_as<ITfCompartmentMgr>(IID_ITfCompartmentMgr);
    if (manager) manager->GetCompartment(thread_compartment_guid(which), compartment.out());
    return compartment;
}

std::optional<std::int32_t> TsfHost::read_compartment(host::Compartment which) {
    auto compartment = thread_compartment(which);
    if (!compartment) return std::nullopt;
    return compartment_value(compartment.get());
}

host::Status TsfHost::write_compartment(host::Compartment which, std::int32_t value) {
    auto compartment = thread_compartment(which);
    if (!compartment) return failed("GetCompartment", E_FAIL);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    const HRESULT hr = compartment->SetValue(client_, &v);
    return FAILED(hr) ? failed("SetValue", hr) : host::ok();
}

host::Status TsfHost::watch_compartment(host::Compartment which) {
    auto compartment = thread_compartment(which);
    if (!compartment) return failed("GetCompartment", E_FAIL);
    Com<ITfSource> source;
    HRESULT hr = compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(source.out()));
    if (FAILED(hr)) return failed("ITfSource", hr);
    DWORD cookie = TF_INVALID_COOKIE;
    hr = source->AdviseSink(IID_ITfCompartmentEventSink, sinks_.compartment, &cookie);
    if (FAILED(hr)) return failed("AdviseSink(ITfCompartmentEventSink)", hr);
    compartment_cookies_[static_cast<int>(which)] = cookie;
    return host::ok();
}

void TsfHost::unwatch_compartment(host::Compartment which) {
    const auto it = compartment_cookies_.find(static_cast<int>(which));
    if (it == compartment_cookies_.end()) return;
    if (auto compartment = thread_compartment(which)) {
        Com<ITfSource> source;
        if (SUCCEEDED(compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(source.out())))) {
            source->UnadviseSink(it->second);
        }
    }
    compartment_cookies_.erase(it);
}

host::UiElementManager* TsfHost::ui_element_manager() {
    // Asked at each activation: the manager is the thread manager's.
    ui_elements_.reset();
    auto manager = thread_manager_as<ITfUIElementMgr>(IID_ITfUIElementMgr);
    if (!manager) return nullptr;
    ui_elements_ = std::make_unique<TsfUiElementManager>(std::move(manager), thread_manager_);
    return ui_elements_.get();
}

host::Status TsfHost::add_lang_bar_item(std::shared_ptr<host::LangBarItem> item) {
    if (!item) return failed("AddItem", E_INVALIDARG);
    Com<ITfLangBarItemButton> button(create_lang_bar_button(item));
    if (!button) return failed("AddItem", E_OUTOFMEMORY);
    // Kept whether or not the bar takes it, so that removing the item finds
    // the same object.
    buttons_.emplace_back(item, button);
    auto manager = thread_manager_as<ITfLangBarItemMgr>(IID_ITfLangBarItemMgr);
    if (!manager) return failed("ITfLangBarItemMgr", E_NOINTERFACE);
    const HRESULT hr = manager->AddItem(button.get());
    return FAILED(hr) ? failed("AddItem", hr) : host::ok();
}

void TsfHost::remove_lang_bar_item(const std::shared_ptr<host::LangBarItem>& item) {
    const auto it = std::find_if(buttons_.begin(), buttons_.end(),
                                 [&](const auto& entry) { return entry.first == item; });
    if (it == buttons_.end()) return;
    const Com<ITfLangBarItemButton> button = it->second;
    buttons_.erase(it);
    if (auto manager = thread_manager_as<ITfLangBarItemMgr>(IID_ITfLangBarItemMgr)) manager->RemoveItem(button.get());
    detach_lang_bar_button(button.get());
}

host::MenuWindow TsfHost::focused_view_window() {
    host::MenuWindow out;
    Com<ITfDocumentMgr> document;
    Com<ITfContext> context;
    Com<ITfContextView> view;
    if (!thread_manager_ || FAILED(thread_manager_->GetFocus(document.out())) || !document ||
        FAILED(document->GetTop(context.out())) || !context || FAILED(context->GetActiveView(view.out())) || !view) {
        out.kind = host::MenuWindow::Kind::Unknown;
        return out;
    }
    HWND window = nullptr;
    if (FAILED(view->GetWnd(&window))) {
        out.kind = host::MenuWindow::Kind::Unknown;
    } else if (window == nullptr) {
        out.kind = host::MenuWindow::Kind::NoWindow;
    } else {
        out.kind = host::MenuWindow::Kind::Found;
        out.window = reinterpret_cast<std::uintptr_t>(window);
    }
    return out;
}

std::optional<std::uint64_t> TsfHost::foreground_window_of_thread() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info)) return std::nullopt;
    const HWND window = info.hwndActive != nullptr ? info.hwndActive : info.hwndFocus;
    if (window == nullptr) return std::nullopt;
    return reinterpret_cast<std::uintptr_t>(window);
}

std::uint32_t TsfHost::track_popup_menu(std::uint64_t window, std::span<const host::MenuItem> items, std::int32_t x,
                                        std::int32_t y) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return 0;
    for (const auto& item : items) {
        if (item.separator || item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (item.checked) flags |= MF_CHECKED;
        if (item.grayed) flags |= MF_GRAYED;
        const std::wstring text = to_wide(item.text);
        AppendMenuW(menu, flags, item.id, text.c_str());
    }
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, x, y,
                                         reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), nullptr);
    DestroyMenu(menu);
    return static_cast<std::uint32_t>(chosen);
}

void TsfHost::allow_set_foreground() {
    // Only the engine may take the foreground, not any process that asks
    // next.
    const DWORD pid = engine_process_id();
    if (pid != 0) AllowSetForegroundWindow(pid);
}

base::Result<std::uint64_t, host::HostError> TsfHost::start_timer(std::chrono::milliseconds period,
                                                                std::function<void()> tick) {
    const auto ms = period.count() < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : static_cast<UINT>(period.count());
    const UINT_PTR id = SetTimer(nullptr, 0, ms, &on_timer);
    if (id == 0) return base::err(error_of("SetTimer", HRESULT_FROM_WIN32(GetLastError())));
    std::lock_guard lock(timers_mutex);
    timers()[id] = std::move(tick);
    return static_cast<std::uint64_t>(id);
}

void TsfHost::stop_timer(std::uint64_t timer) {
    KillTimer(nullptr, static_cast<UINT_PTR>(timer));
    std::lock_guard lock(timers_mutex);
    timers().erase(static_cast<UINT_PTR>(timer));
}

}  // namespace veltrana::tsf::win
