/*
 * Connects shared controls to the settings by pairing each with the messages it sends. The switch
 * rows carry a message with the new boolean for a section and key, and keyed_switch_row only
 * resolves its texts before calling config_switch_row. draft_field shows a draft and reports
 * edits, commit and reset under the same field id.
 */
#include "view/parts/fields.hpp"

#include "tessaline/widgets/text_field/text_field.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::parts {

Result<NodeId> config_switch_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> info,
                                 std::string_view section, std::string_view key, bool checked, bool disabled,
                                 const Messages& messages) {
    const std::string id = std::string(section) + "." + std::string(key);
    // The value to write is fixed when the row is built, so the row has to be rebuilt with the new
    // `checked` before it can switch back.
    return controls::switch_row(f, look, std::move(title), std::move(info), id, checked, disabled,
                                messages.set_bool(section, key, !checked));
}

Result<NodeId> keyed_switch_row(ui::FrameScene& f, const Look& look, std::string_view title_key,
                                std::optional<std::string_view> info_key, std::string_view section, std::string_view key,
                                bool checked, bool disabled, const Messages& messages) {
    return config_switch_row(f, look, own(title_key), info_key ? std::optional<std::string>(own(*info_key)) : std::nullopt,
                             section, key, checked, disabled, messages);
}

Result<NodeId> draft_field(ui::FrameScene& f, const Look& look, TextFieldId id, const DraftFieldSpec& spec,
                           const Messages& messages) {
    tessaline::text_field::TextFieldOptions o;
    o.state = spec.draft;
    o.width = spec.width;
    o.rows = 1;
    o.max_rows = 1;
    o.placeholder = spec.placeholder;
    o.secret = spec.secret;
    o.disabled = spec.disabled;
    // The edit callback keeps this pointer, not a copy, so the Messages object must outlive the
    // field built here.
    const Messages* m = &messages;
    return tessaline::text_field::text_field(
        f, o, look.m, "field", static_cast<std::uint64_t>(id), messages.commit_field(id), messages.reset_field(id),
        [m, id](tessaline::text_field::TextEdit e) { return m->edit_field(id, std::move(e)); });
}

}  // namespace veltrana::settings::view::parts
