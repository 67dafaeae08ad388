/*
 * Builds the rows that several settings pages share and joins finished parts into a page. Each
 * helper tests a Node before it dereferences it and hands a failure back unchanged, so an error
 * from a small control travels up as the result of the whole page. finish_page relies on
 * finish_stack for that test and then adds the frame.
 */
#include "pages/rows.hpp"

namespace veltrana::panel::rows {

Node switch_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help, bool on,
                    Msg kind) {
    auto sw = switch_control(c, key, on, true, change_handler<bool>(handler_id(page, key), kind));
    if (!sw) return sw;
    return setting_row(c, std::move(label), std::move(help), *sw);
}

Node choice_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help,
                    const std::vector<std::string>& labels, std::size_t current, Msg kind) {
    auto box = choice_control(c, key, labels, current, true, change_handler<Choice>(handler_id(page, key), kind));
    if (!box) return box;
    return setting_row(c, std::move(label), std::move(help), *box);
}

CheckRowSpec file_row(platform::library::LibraryKind kind, const std::string& id, const std::filesystem::path& path,
                      bool built_in) {
    const auto info = platform::library::open_dictionary(kind, id, path);
    CheckRowSpec spec;
    // The prefix keeps the two origins apart: one path listed both as built in and as imported
    // gives two different keys.
    spec.key = (built_in ? "builtin:" : "imported:") + path.string();
    spec.name = id;
    spec.broken = info.broken;
    // A broken file is summed up under its id in place of info.name.
    spec.summary = item_summary(info.broken ? id : info.name, info.entries, info.license, built_in, info.broken);
    return spec;
}

Node import_row(Ctx& c, std::string_view key, std::string label, Msg kind, std::string hint) {
    auto b = button(c, key, std::move(label), SettingsMessage::button(kind));
    if (!b) return b;
    auto h = hint_text(c, std::move(hint));
    if (!h) return h;
    return row_stack(c, 12, {*b, *h});
}

Node finish_stack(Ctx& c, float gap, std::vector<Node> parts) {
    std::vector<NodeId> nodes;
    // The caller has already built the later parts by now; a failure here only stops them from
    // being stacked.
    for (Node& n : parts) {
        if (!n) return n;
        nodes.push_back(*n);
    }
    return stack(c, gap, nodes);
}

Node finish_page(Ctx& c, std::string title, float gap, std::vector<Node> parts) {
    auto body = finish_stack(c, gap, std::move(parts));
    if (!body) return body;
    return page_frame(c, std::move(title), *body);
}

}  // namespace veltrana::panel::rows
