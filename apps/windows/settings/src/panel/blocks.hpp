#pragma once
// The building blocks every page of the legacy settings window is made of:
// the page frame, hint paragraphs, setting rows (a card with label, help and
// one control), inline rows, titled sections, the notice and list rows. A
// page is a plain function of the state; every control carries the
// SettingsMessage its change handler built for the value it would send.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/message.hpp"
#include "panel/state.hpp"
#include "tessaline/interact/frame.hpp"
#include "veltrana-settings-ui/parts/look.hpp"

namespace veltrana::panel {

using tessaline::NodeId;
using Node = tessaline::Result<NodeId>;
namespace ui = tessaline::ui;

// A node's result, or on failure the toolkit error returned from the caller.
#define PANEL_TRY(name, expr) \
    auto name = (expr);       \
    if (!name) return name

// What a page builds with: the frame scene and the look at its scale.
struct Ctx {
    ui::FrameScene& f;
    const settings_ui::Look& look;
    // The state the page is built from: the text boxes find their typed text here.
    const Settings* state = nullptr;
};

// One edit of a text box: applied to the box's typed text, which then
// goes to the update step as message `kind` (the box's handler's).
struct FieldEdit {
    std::string key;
    Msg kind = Msg::BaseUrl;
    std::string initial;
    tessaline::text_field::TextEdit edit;
    // A number box keeps its typed text to itself until it commits.
    bool send = true;
};
void apply_field_edit(Settings& state, const FieldEdit& edit);

// A box's commit (a number box's step, Enter or leaving it; a picked
// suggestion): the typed text is dropped so the box shows the stored value
// again, and the message, if the text gave one, goes to the update step.
struct FieldCommit {
    std::string key;
    std::optional<SettingsMessage> message;
};
// Opening or closing a choice box's list.
struct ChoiceToggle {
    std::string key;
    bool open = false;
};
// Applies one message of the page's controls to the state; false for a
// message that is none of theirs. A settings message also closes an open
// choice list: a choice made from it is done.
bool apply_control_message(Settings& state, const ui::Message& message);

// A handler's identity: fixed per control of each page, the same in every
// build, so two builds of one page give handlers that compare equal.
struct HandlerId {
    std::uint64_t hi = 0, lo = 0;
    friend bool operator==(const HandlerId&, const HandlerId&) = default;
};

// The value of a control event → one message. Equal when the identities are.
template <class V>
class ChangeHandler {
public:
    ChangeHandler(HandlerId id, std::function<SettingsMessage(V)> map) : id_(id), map_(std::move(map)) {}
    SettingsMessage message(V value) const { return map_(std::move(value)); }
    ui::Message operator()(V value) const { return ui::Message::of(message(std::move(value))); }
    HandlerId id() const { return id_; }
    friend bool operator==(const ChangeHandler& a, const ChangeHandler& b) { return a.id_ == b.id_; }

private:
    HandlerId id_;
    std::function<SettingsMessage(V)> map_;
};

// The handler that puts the value into message `kind` unchanged.
template <class V>
ChangeHandler<V> change_handler(HandlerId id, Msg kind) {
    return ChangeHandler<V>(id, [kind](V v) { return SettingsMessage{kind, SettingsMessage::Payload(std::move(v))}; });
}
// A handler identity from a page and control name (FNV-1a of both), stable
// across builds and processes.
HandlerId handler_id(std::string_view page, std::string_view control);

// ---- page frame, hints and rows --------------------------------------------------

Node page_frame(Ctx& c, std::string title, NodeId content);
Node hint_text(Ctx& c, std::string text);
// Label and (when not empty) help on the left, the control on the right,
// in a card.
Node setting_row(Ctx& c, std::string label, std::string help, NodeId control);
// Label and element on one line, no card, no help.
Node inline_row(Ctx& c, std::string label, NodeId element);
// A column of elements `gap` units apart.
Node stack(Ctx& c, float gap, const std::vector<NodeId>& children);
// A row of elements `gap` units apart, vertically centred.
Node row_stack(Ctx& c, float gap, const std::vector<NodeId>& children);
// A text of `size` units and `weight`, in the default colour.
Node text(Ctx& c, std::string text, float size, std::uint16_t weight = 400);

// ---- controls --------------------------------------------------------------------
// `key` names the control within its page.

Node switch_control(Ctx& c, std::string_view key, bool on, bool enabled, const ChangeHandler<bool>& handler);
Node check_box(Ctx& c, std::string_view key, std::string label, bool checked, bool enabled,
               const ChangeHandler<bool>& handler, std::optional<float> width = std::nullopt);
// A choice among labels in a combo box; `current` none when nothing is selected.
Node choice_control(Ctx& c, std::string_view key, const std::vector<std::string>& labels,
                    std::optional<std::size_t> current, bool enabled, const ChangeHandler<Choice>& handler);
// A number with its bounds in a number box: typed, or stepped by its buttons
// and the Up and Down keys; the update step rounds and clamps what it gets.
Node number_control(Ctx& c, std::string_view key, std::optional<double> value, double min, double max, bool enabled,
                    const ChangeHandler<Number>& handler);
// A single-line text; `secret` makes it a password box.
Node text_control(Ctx& c, std::string_view key, const std::string& value, const std::string& placeholder,
                  float min_width, bool secret, const ChangeHandler<std::string>& handler);
Node button(Ctx& c, std::string_view key, std::string label, SettingsMessage message, bool primary = false);
// The suggestions of the text box `key`, in a list under it while the box
// holds typed text; a click on one commits the box with `pick`'s message.
// Nothing is drawn for no suggestions.
Node suggestion_list(Ctx& c, std::string_view key, NodeId box, const std::vector<std::string>& suggestions,
                     const std::function<SettingsMessage(const std::string&)>& pick);

// ---- sections, notice, list rows -------------------------------------------------

Node section(Ctx& c, std::string title, const std::vector<NodeId>& elements);
Node section_list(Ctx& c, std::string title, const std::vector<NodeId>& elements);
Node notice(Ctx& c, const NoticeSlot& slot);

struct CheckRowSpec {
    std::string key;
    std::string summary;
    bool ticked = false;
    bool broken = false;
    std::string name;
    std::optional<SettingsMessage> remove;
    // 63, 64 or 73: what a change of the box sends, with the name.
    Msg list = Msg::DictionaryEnabled;
};
Node check_row(Ctx& c, const CheckRowSpec& spec);
// "name · 12 条 · 随包", "name · 12 条 · licence", "name（文件损坏）".
std::string item_summary(std::string_view name, std::uint64_t entries, std::string_view licence, bool built_in,
                         bool broken);

}  // namespace veltrana::panel
