#include "host/memory_host.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "key_sink/key_sink.hpp"
#include "mode/mode.hpp"
#include "pipe/pipe.hpp"
#include "preserved/preserved.hpp"
#include "service/state.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::tsf::host {

namespace {

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

std::u16string to_utf16(std::u32string_view text) {
    std::u16string out;
    for (char32_t c : text) append_utf16(out, c);
    return out;
}

// The generic key a sided key stands for, and the side a generic key is
// pressed with (the left one).
std::uint32_t generic_of(std::uint32_t virtual_key) {
    switch (virtual_key) {
        case vk::lshift:
        case vk::rshift:
            return vk::shift;
        case vk::lcontrol:
        case vk::rcontrol:
            return vk::control;
        case vk::lmenu:
        case vk::rmenu:
            return vk::menu;
        default:
            return virtual_key;
    }
}

std::uint32_t left_of(std::uint32_t virtual_key) {
    switch (virtual_key) {
        case vk::shift:
            return vk::lshift;
        case vk::control:
            return vk::lcontrol;
        case vk::menu:
            return vk::lmenu;
        default:
            return virtual_key;
    }
}

bool pressed_in(const std::set<std::uint32_t>& keys, std::uint32_t virtual_key) {
    if (keys.contains(virtual_key)) return true;
    switch (virtual_key) {
        case vk::shift:
            return keys.contains(vk::lshift) || keys.contains(vk::rshift);
        case vk::control:
            return keys.contains(vk::lcontrol) || keys.contains(vk::rcontrol);
        case vk::menu:
            return keys.contains(vk::lmenu) || keys.contains(vk::rmenu);
        default:
            return false;
    }
}

// US layout: the unshifted and shifted characters of the keys that are
// neither letters nor the numeric keypad.
struct UsKey {
    std::uint32_t virtual_key;
    char plain;
    char shifted;
};
constexpr UsKey us_keys[] = {
    {0x30, '0', ')'},  {0x31, '1', '!'},  {0x32, '2', '@'},  {0x33, '3', '#'},  {0x34, '4', '$'},
    {0x35, '5', '%'},  {0x36, '6', '^'},  {0x37, '7', '&'},  {0x38, '8', '*'},  {0x39, '9', '('},
    {0xBA, ';', ':'},  {0xBB, '=', '+'},  {0xBC, ',', '<'},  {0xBD, '-', '_'},  {0xBE, '.', '>'},
    {0xBF, '/', '?'},  {0xC0, '`', '~'},  {0xDB, '[', '{'},  {0xDC, '\\', '|'}, {0xDD, ']', '}'},
    {0xDE, '\'', '"'}, {0x20, ' ', ' '},
};

}  // namespace

std::optional<KeyStroke> us_key_for(char32_t c) {
    if (c >= U'a' && c <= U'z') return KeyStroke{static_cast<std::uint32_t>(c - U'a' + 0x41), false};
    if (c >= U'A' && c <= U'Z') return KeyStroke{static_cast<std::uint32_t>(c - U'A' + 0x41), true};
    for (const auto& key : us_keys) {
        if (static_cast<char32_t>(key.plain) == c) return KeyStroke{key.virtual_key, false};
        if (static_cast<char32_t>(key.shifted) == c) return KeyStroke{key.virtual_key, true};
    }
    if (c == U'\r' || c == U'\n') return KeyStroke{vk::enter, false};
    if (c == U'\t') return KeyStroke{vk::tab, false};
    if (c == U'\b') return KeyStroke{vk::back, false};
    return std::nullopt;
}

std::optional<char32_t> us_character(std::uint32_t virtual_key, bool shift, bool caps, bool ctrl, bool alt) {
    // Ctrl+Alt is AltGr, which gives nothing on a US layout.
    if (ctrl && alt) return std::nullopt;
    if (virtual_key >= 0x41 && virtual_key <= 0x5A) {
        if (ctrl) return static_cast<char32_t>(virtual_key - 0x40);
        const bool upper = shift != caps;
        return static_cast<char32_t>(upper ? virtual_key : virtual_key + 0x20);
    }
    if (ctrl) {
        switch (virtual_key) {
            case 0xDB:
                return U'\x1B';
            case 0xDC:
                return U'\x1C';
            case 0xDD:
                return U'\x1D';
            case vk::back:
                return U'\x7F';
            case vk::enter:
                return U'\n';
            case vk::space:
                return U' ';
            default:
                return std::nullopt;
        }
    }
    // The numeric keypad, Num Lock on.
    if (virtual_key >= 0x60 && virtual_key <= 0x69) return static_cast<char32_t>(U'0' + (virtual_key - 0x60));
    switch (virtual_key) {
        case 0x6A:
            return U'*';
        case 0x6B:
            return U'+';
        case 0x6D:
            return U'-';
        case 0x6E:
            return U'.';
        case 0x6F:
            return U'/';
        case vk::back:
            return U'\b';
        case vk::tab:
            return U'\t';
        case vk::enter:
            return U'\r';
        case vk::escape:
            return U'\x1B';
        default:
            break;
    }
    for (const auto& key : us_keys) {
        if (key.virtual_key == virtual_key) return static_cast<char32_t>(shift ? key.shifted : key.plain);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- document

class MemoryComposition final : public Composition {};

// The document during one session. Writes need a read-write session, as the
// framework's edit cookies do.
class MemoryEdit final : public Edit {
public:
    MemoryEdit(MemoryDocument& doc, bool read_write) : doc_(doc), read_write_(read_write) {}

    base::Result<std::shared_ptr<Composition>, HostError> start_composition(
        std::function<void()> terminated) override {
        doc_.calls.emplace_back("start_composition");
        if (!read_write_) return base::err(HostError{"read-only edit session"});
        if (doc_.fail_start_composition) return base::err(HostError{"start composition failed"});
        if (!doc_.has_selection) return base::err(HostError{"no selection"});
        doc_.composition_ = std::make_shared<MemoryComposition>();
        doc_.terminated_ = std::move(terminated);
        doc_.comp_start_ = doc_.comp_end_ = doc_.sel_start_;
        doc_.underlined_ = false;
        return std::shared_ptr<Composition>(doc_.composition_);
    }

    Status set_composition_text(Composition& composition, std::string_view text) override {
        doc_.calls.push_back(fmt::format("set_composition_text {}", text));
        if (auto s = check(composition); !s) return s;
        const auto chars = base::text::decode_utf32(text);
        const std::size_t start = doc_.comp_start_;
        doc_.replace(start, doc_.comp_end_, chars);
        doc_.comp_start_ = start;
        doc_.comp_end_ = start + chars.size();
        doc_.sel_start_ = doc_.sel_end_ = doc_.comp_end_;
        return ok();
    }

    Status mark_composition(Composition& composition) override {
        doc_.calls.emplace_back("mark_composition");
        if (auto s = check(composition); !s) return s;
        doc_.underlined_ = true;
        return ok();
    }

    Status end_composition(Composition& composition) override {
        doc_.calls.emplace_back("end_composition");
        if (auto s = check(composition); !s) return s;
        doc_.composition_.reset();
        doc_.terminated_ = nullptr;
        doc_.underlined_ = false;
        return ok();
    }

    Status insert_at_selection(std::string_view text) override {
        doc_.calls.push_back(fmt::format("insert_at_selection {}", text));
        if (!read_write_) return fail("read-only edit session");
        if (!doc_.has_selection) return fail("no selection");
        const auto chars = base::text::decode_utf32(text);
        const std::size_t start = doc_.sel_start_;
        doc_.replace(start, doc_.sel_end_, chars);
        doc_.sel_start_ = doc_.sel_end_ = start + chars.size();
        doc_.inserted.emplace_back(text);
        return ok();
    }

    Status move_caret(std::int32_t delta) override {
        doc_.calls.push_back(fmt::format("move_caret {}", delta));
        if (!read_write_) return fail("read-only edit session");
        if (!doc_.has_selection) return ok();
        const auto target = static_cast<std::int64_t>(doc_.sel_end_) + delta;
        const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(
            target, 0, static_cast<std::int64_t>(doc_.text_.size())));
        doc_.sel_start_ = doc_.sel_end_ = at;
        return ok();
    }

    std::optional<char32_t> next_character() override {
        if (!doc_.has_selection || doc_.sel_end_ >= doc_.text_.size()) return std::nullopt;
        return doc_.text_[doc_.sel_end_];
    }

    // Shifting a range by UTF-16 units, as the framework does, may cut a
    // surrogate pair at the edge: so does this.
    std::optional<std::u16string> text_before_caret(std::size_t limit) override {
        if (doc_.fail_reads || !doc_.has_selection || doc_.sel_start_ == 0) return std::nullopt;
        const auto before = to_utf16(std::u32string_view(doc_.text_).substr(0, doc_.sel_start_));
        if (before.size() <= limit) return before;
        return before.substr(before.size() - limit);
    }

    std::optional<std::u16string> selection_text(std::size_t limit) override {
        if (doc_.fail_reads || !doc_.has_selection) return std::nullopt;
        auto selected =
            to_utf16(std::u32string_view(doc_.text_).substr(doc_.sel_start_, doc_.sel_end_ - doc_.sel_start_));
        if (selected.size() > limit) selected.resize(limit);
        return selected;
    }

    std::vector<std::int32_t> input_scopes() override { return doc_.scopes; }

    std::optional<Rect> text_extent(Extent which) override { return doc_.extent_of(which); }

private:
    Status check(Composition& composition) {
        if (!read_write_) return fail("read-only edit session");
        if (doc_.composition_.get() != &composition) return fail("the composition has ended");
        return ok();
    }

    MemoryDocument& doc_;
    bool read_write_;
};

void MemoryDocument::set_text(std::string_view utf8, std::optional<std::size_t> caret) {
    text_ = base::text::decode_utf32(utf8);
    const std::size_t at = std::min(caret.value_or(text_.size()), text_.size());
    sel_start_ = sel_end_ = at;
    if (composing()) {
        comp_start_ = std::min(comp_start_, text_.size());
        comp_end_ = std::clamp(comp_end_, comp_start_, text_.size());
    }
}

std::string MemoryDocument::text() const { return base::text::encode_utf32(text_); }

void MemoryDocument::select(std::size_t start, std::size_t end) {
    end = std::min(end, text_.size());
    start = std::min(start, end);
    sel_start_ = start;
    sel_end_ = end;
}

std::string MemoryDocument::composition_text() const {
    if (!composing()) return {};
    return base::text::encode_utf32(std::u32string_view(text_).substr(comp_start_, comp_end_ - comp_start_));
}

void MemoryDocument::terminate_composition() {
    if (!composing()) return;
    auto terminated = std::exchange(terminated_, nullptr);
    composition_.reset();
    underlined_ = false;
    if (terminated) terminated();
}

// Replaces [start, end) and keeps the composition over the same text: edits
// before it shift it, edits inside it grow or shrink it.
void MemoryDocument::replace(std::size_t start, std::size_t end, std::u32string_view with) {
    start = std::min(start, text_.size());
    end = std::clamp(end, start, text_.size());
    text_.replace(start, end - start, with);
    if (!composing()) return;
    // Text put in at the composition's start goes before it, at its end
    // after it.
    auto map = [&](std::size_t at, bool is_end) {
        if (at < start || (is_end && at == start)) return at;
        if (at >= end) return at - (end - start) + with.size();
        return is_end ? start + with.size() : start;
    };
    const std::size_t new_start = map(comp_start_, false);
    const std::size_t new_end = map(comp_end_, true);
    comp_start_ = new_start;
    comp_end_ = std::max(new_start, new_end);
}

void MemoryDocument::app_insert(std::string_view utf8) {
    const auto chars = base::text::decode_utf32(utf8);
    const std::size_t start = sel_start_;
    replace(start, sel_end_, chars);
    sel_start_ = sel_end_ = start + chars.size();
}

void MemoryDocument::app_backspace() {
    if (sel_start_ != sel_end_) {
        const std::size_t start = sel_start_;
        replace(start, sel_end_, {});
        sel_start_ = sel_end_ = start;
    } else if (sel_start_ > 0) {
        const std::size_t start = sel_start_ - 1;
        replace(start, sel_start_, {});
        sel_start_ = sel_end_ = start;
    }
}

void MemoryDocument::app_delete() {
    if (sel_start_ != sel_end_) {
        const std::size_t start = sel_start_;
        replace(start, sel_end_, {});
        sel_start_ = sel_end_ = start;
    } else if (sel_end_ < text_.size()) {
        replace(sel_end_, sel_end_ + 1, {});
    }
}

void MemoryDocument::app_left() {
    const std::size_t at = sel_start_ != sel_end_ ? sel_start_ : (sel_start_ > 0 ? sel_start_ - 1 : 0);
    sel_start_ = sel_end_ = at;
}

void MemoryDocument::app_right() {
    const std::size_t at = sel_start_ != sel_end_ ? sel_end_ : std::min(sel_end_ + 1, text_.size());
    sel_start_ = sel_end_ = at;
}

void MemoryDocument::app_home() { sel_start_ = sel_end_ = 0; }

void MemoryDocument::app_end() { sel_start_ = sel_end_ = text_.size(); }

void MemoryDocument::app_enter() {
    // A field that takes the line ends whatever is being composed in it.
    terminate_composition();
    lines.push_back(text());
    text_.clear();
    sel_start_ = sel_end_ = 0;
}

std::optional<Rect> MemoryDocument::extent_of(Extent which) const {
    switch (extent_mode) {
        case ExtentMode::None:
            return std::nullopt;
        case ExtentMode::Custom: {
            auto found = custom_extents.find(which);
            if (found == custom_extents.end()) return std::nullopt;
            return found->second;
        }
        case ExtentMode::Characters:
            break;
    }
    std::size_t from = 0;
    std::size_t to = 0;
    switch (which) {
        case Extent::CompositionStart:
            if (!composing()) return std::nullopt;
            from = to = comp_start_;
            break;
        case Extent::Composition:
            if (!composing()) return std::nullopt;
            from = comp_start_;
            to = comp_end_;
            break;
        case Extent::SelectionStart:
            if (!has_selection) return std::nullopt;
            from = to = sel_start_;
            break;
        case Extent::Selection:
            if (!has_selection) return std::nullopt;
            from = sel_start_;
            to = sel_end_;
            break;
    }
    auto x = [](std::size_t at) { return static_cast<std::int32_t>(100 + 10 * at); };
    return Rect{x(from), 100, x(to), 120};
}

std::optional<std::int32_t> MemoryDocument::compartment(Compartment which) {
    auto found = compartments.find(which);
    if (found == compartments.end()) return std::nullopt;
    return found->second;
}

Status MemoryDocument::run_session(bool read_write, const std::function<Status(Edit&)>& session) {
    ++edit_sessions;
    if (!read_write) ++read_only_sessions;
    MemoryEdit edit(*this, read_write);
    auto result = session(edit);
    edit_results.push_back(result);
    return result;
}

Status MemoryDocument::request_edit_session(bool read_write, std::function<Status(Edit&)> session) {
    if (fail_edit_requests) return fail(*fail_edit_requests);
    if (defer_edits) {
        pending_.push_back({read_write, std::move(session)});
        return ok();
    }
    // Keeps the document alive while a session ends it (a session may drop
    // the last context reference).
    auto keep = weak_from_this().lock();
    return run_session(read_write, session);
}

void MemoryDocument::run_pending_edits() {
    auto keep = weak_from_this().lock();
    // Sessions requested by a running session wait for the next round, as
    // the framework queues them.
    auto pending = std::exchange(pending_, {});
    for (auto& p : pending) (void)run_session(p.read_write, p.session);
}

// ---------------------------------------------------------------- UI elements

std::shared_ptr<CandidateElement> MemoryUiElementManager::current() const {
    for (auto it = begun.rbegin(); it != begun.rend(); ++it) {
        if (live_.contains(it->id)) return it->element;
    }
    return nullptr;
}

Status MemoryUiElementManager::begin_element(std::shared_ptr<CandidateElement> element, bool& show_it,
                                             std::uint32_t& id) {
    if (fail_begin) return fail(*fail_begin);
    id = next_id_++;
    show_it = show;
    live_[id] = element;
    begun.push_back({std::move(element), id});
    return ok();
}

Status MemoryUiElementManager::update_element(std::uint32_t id) {
    updated.push_back(id);
    if (fail_update) return fail(*fail_update);
    if (!live_.contains(id)) return fail("no such element");
    return ok();
}

void MemoryUiElementManager::end_element(std::uint32_t id) {
    ended.push_back(id);
    live_.erase(id);
}

// ---------------------------------------------------------------- host

MemoryHost::MemoryHost() : focus(document) {}

Status MemoryHost::advise_key_sink() {
    if (fail_advise_key_sink) return fail(*fail_advise_key_sink);
    key_sink_advised = true;
    ++key_sink_advises;
    return ok();
}

bool MemoryHost::key_pressed(std::uint32_t virtual_key) { return pressed_in(pressed, virtual_key); }

bool MemoryHost::key_pressed_now(std::uint32_t virtual_key) {
    return pressed_in(pressed_now ? *pressed_now : pressed, virtual_key);
}

std::optional<char32_t> MemoryHost::key_character(std::uint32_t virtual_key) {
    if (auto found = layout_override.find(virtual_key); found != layout_override.end()) return found->second;
    return us_character(virtual_key, key_pressed(vk::shift), key_toggled(vk::capital), key_pressed(vk::control),
                        key_pressed(vk::menu));
}

std::uint32_t MemoryHost::send_arrow_keys(bool right, std::uint32_t count) {
    arrow_keys_sent.push_back({right, count});
    if (arrow_keys_move_caret) {
        if (auto doc = std::dynamic_pointer_cast<MemoryDocument>(focus)) {
            for (std::uint32_t i = 0; i < count; ++i) right ? doc->app_right() : doc->app_left();
        }
    }
    // A held Shift is released before the arrows and pressed again after.
    return key_pressed_now(vk::shift) ? 2 : 0;
}

Status MemoryHost::preserve_key(const Guid& guid, PreservedKey key, std::string_view description) {
    if (std::find(fail_preserve.begin(), fail_preserve.end(), guid) != fail_preserve.end()) {
        return fail(fmt::format("preserving {} failed", guid_text(guid)));
    }
    preserved.push_back({guid, key, std::string(description)});
    return ok();
}

void MemoryHost::unpreserve_key(const Guid& guid, PreservedKey key) {
    auto found = std::find_if(preserved.begin(), preserved.end(),
                              [&](const Preserved& p) { return p.guid == guid && p.key == key; });
    if (found == preserved.end()) return;
    unpreserved.push_back(*found);
    preserved.erase(found);
}

Status MemoryHost::advise_thread_focus() {
    if (fail_advise_thread_focus) return fail(*fail_advise_thread_focus);
    thread_focus_advised = true;
    return ok();
}

Status MemoryHost::advise_profile_activation() {
    if (fail_advise_profile_activation) return fail(*fail_advise_profile_activation);
    profile_activation_advised = true;
    return ok();
}

bool MemoryHost::on_monitor(std::int32_t x, std::int32_t y) {
    return x >= monitor.left && x < monitor.right && y >= monitor.top && y < monitor.bottom;
}

std::optional<std::int32_t> MemoryHost::read_compartment(Compartment which) {
    if (fail_read_compartment.contains(which)) return std::nullopt;
    auto found = thread_compartments.find(which);
    if (found == thread_compartments.end()) return std::nullopt;
    return found->second;
}

Status MemoryHost::write_compartment(Compartment which, std::int32_t value) {
    if (fail_write_compartment.contains(which)) return fail("write compartment failed");
    compartment_writes.push_back({which, value});
    thread_compartments[which] = value;
    if (notify_own_writes && watched.contains(which)) {
        if (auto* target = service != nullptr ? service : current_service()) mode::on_compartment_change(*target, which);
    }
    return ok();
}

Status MemoryHost::watch_compartment(Compartment which) {
    if (fail_watch_compartment.contains(which)) return fail("watch compartment failed");
    watched.insert(which);
    return ok();
}

void MemoryHost::change_compartment(Compartment which, std::int32_t value) {
    thread_compartments[which] = value;
    if (!watched.contains(which)) return;
    if (auto* target = service != nullptr ? service : current_service()) mode::on_compartment_change(*target, which);
}

Status MemoryHost::add_lang_bar_item(std::shared_ptr<LangBarItem> item) {
    if (fail_add_lang_bar_item) return fail(*fail_add_lang_bar_item);
    lang_bar_items.push_back(std::move(item));
    return ok();
}

void MemoryHost::remove_lang_bar_item(const std::shared_ptr<LangBarItem>& item) {
    auto found = std::find(lang_bar_items.begin(), lang_bar_items.end(), item);
    if (found == lang_bar_items.end()) return;
    removed_lang_bar_items.push_back(*found);
    lang_bar_items.erase(found);
}

std::uint32_t MemoryHost::track_popup_menu(std::uint64_t window, std::span<const MenuItem> items, std::int32_t x,
                                           std::int32_t y) {
    menus.push_back({window, std::vector<MenuItem>(items.begin(), items.end()), x, y});
    return choose_from_menu ? choose_from_menu(items) : menu_choice;
}

base::Result<std::uint64_t, HostError> MemoryHost::start_timer(std::chrono::milliseconds period,
                                                             std::function<void()> tick) {
    if (fail_start_timer) return base::err(HostError{*fail_start_timer});
    const std::uint64_t id = next_timer_++;
    timers[id] = {period, std::move(tick)};
    return id;
}

void MemoryHost::fire_timers() {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, timer] : timers) ids.push_back(id);
    for (auto id : ids) {
        auto found = timers.find(id);
        if (found == timers.end()) continue;
        auto tick = found->second.tick;  // the tick may stop its own timer
        if (tick) tick();
    }
}

base::Result<std::unique_ptr<pipe::Channel>, std::string> MemoryHost::open_pipe() {
    ++pipes_opened;
    if (open_pipe_with) return open_pipe_with();
    if (!system_engine) return base::err(std::string("this host has no engine"));
    return Host::open_pipe();
}

launch::LaunchOutcome MemoryHost::launch_server() {
    ++launches;
    if (launch_server_with) return launch_server_with();
    if (!system_engine) return launch::LaunchOutcome::Refused;
    return Host::launch_server();
}

// ---------------------------------------------------------------- application side

bool MemoryHost::key_down(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam) {
    if (is_modifier_key(virtual_key)) {
        pressed.insert(virtual_key);
        pressed.insert(left_of(virtual_key));
        pressed.insert(generic_of(virtual_key));
    } else {
        pressed.insert(virtual_key);
    }
    if (virtual_key == vk::capital) {
        if (toggled.contains(vk::capital)) {
            toggled.erase(vk::capital);
        } else {
            toggled.insert(vk::capital);
        }
    }
    // The sink sees the generic modifier, as the framework reports it.
    const std::uint32_t reported = generic_of(virtual_key);
    const ContextPtr context = focused_context();
    // The framework hands a preserved combination to the text service by its
    // GUID before any key sink sees it; one not eaten goes on to the
    // application.
    if (auto guid = preserved_guid(reported)) {
        const bool eaten = preserved::preserved_key(service, context, *guid);
        keys.push_back({reported, true, eaten, !eaten});
        if (!eaten) application_key(reported);
        return eaten;
    }
    bool eaten = key_sink::test_key(service, context, reported, lparam);
    if (eaten) eaten = key_sink::key_down(service, context, reported, lparam);
    const bool to_application = !eaten;
    keys.push_back({reported, true, eaten, to_application});
    if (to_application) application_key(reported);
    return eaten;
}

std::optional<Guid> MemoryHost::preserved_guid(std::uint32_t virtual_key) {
    if (is_modifier_key(virtual_key)) return std::nullopt;
    std::uint32_t modifiers = 0;
    if (key_pressed(vk::menu)) modifiers |= mod_alt;
    if (key_pressed(vk::control)) modifiers |= mod_ctrl;
    if (key_pressed(vk::shift)) modifiers |= mod_shift;
    if (key_pressed(vk::lwin) || key_pressed(vk::rwin)) modifiers |= mod_win;
    const PreservedKey pressed_key{virtual_key, modifiers};
    for (const auto& p : preserved) {
        if (p.key == pressed_key) return p.guid;
    }
    return std::nullopt;
}

void MemoryHost::key_up(TextService& service, std::uint32_t virtual_key) {
    if (is_modifier_key(virtual_key)) {
        const std::uint32_t generic = generic_of(virtual_key);
        if (generic == virtual_key) {
            // The generic key releases whichever side was held.
            switch (generic) {
                case vk::shift:
                    pressed.erase(vk::lshift);
                    pressed.erase(vk::rshift);
                    break;
                case vk::control:
                    pressed.erase(vk::lcontrol);
                    pressed.erase(vk::rcontrol);
                    break;
                case vk::menu:
                    pressed.erase(vk::lmenu);
                    pressed.erase(vk::rmenu);
                    break;
                default:
                    break;
            }
        }
        pressed.erase(virtual_key);
        // The generic key stays down while the other side is held.
        if (generic != virtual_key) {
            const std::uint32_t left = left_of(generic);
            if (!pressed.contains(left) && !pressed.contains(left + 1)) pressed.erase(generic);
        }
        if (generic == virtual_key) pressed.erase(generic);
    } else {
        pressed.erase(virtual_key);
    }
    const std::uint32_t reported = generic_of(virtual_key);
    keys.push_back({reported, false, false, false});
    key_sink::key_up(service, reported);
}

bool MemoryHost::type(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam) {
    const bool eaten = key_down(service, virtual_key, lparam);
    key_up(service, virtual_key);
    return eaten;
}

void MemoryHost::type_text(TextService& service, std::string_view ascii) {
    for (char c : ascii) {
        const auto stroke = us_key_for(static_cast<unsigned char>(c));
        if (!stroke) continue;
        if (stroke->shift) {
            type_with(service, vk::shift, stroke->virtual_key);
        } else {
            type(service, stroke->virtual_key);
        }
    }
}

void MemoryHost::tap_shift(TextService& service) {
    key_down(service, vk::shift);
    key_up(service, vk::shift);
}

bool MemoryHost::type_with(TextService& service, std::uint32_t modifier, std::uint32_t virtual_key) {
    key_down(service, modifier);
    const bool eaten = type(service, virtual_key);
    key_up(service, modifier);
    return eaten;
}

// A plain text field: characters go in at the caret, the editing keys edit,
// Enter ends the line. Keys with Ctrl, Alt or Win held are shortcuts the
// field does not have.
void MemoryHost::application_key(std::uint32_t virtual_key) {
    auto doc = std::dynamic_pointer_cast<MemoryDocument>(focus);
    if (!doc) return;
    if (key_pressed(vk::control) || key_pressed(vk::menu) || key_pressed(vk::lwin) || key_pressed(vk::rwin)) return;
    switch (virtual_key) {
        case vk::back:
            doc->app_backspace();
            return;
        case vk::delete_key:
            doc->app_delete();
            return;
        case vk::left:
            doc->app_left();
            return;
        case vk::right:
            doc->app_right();
            return;
        case vk::home:
            doc->app_home();
            return;
        case vk::end:
            doc->app_end();
            return;
        case vk::enter:
            doc->app_enter();
            return;
        default:
            break;
    }
    if (is_modifier_key(virtual_key)) return;
    const auto c = key_character(virtual_key);
    if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return;
    std::string utf8;
    base::text::append_utf8(utf8, *c);
    doc->app_insert(utf8);
}

}  // namespace veltrana::tsf::host
