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

Node finish_stack(Ctx& c, float gap, std::vector<Node> parts) {
    std::vector<NodeId> nodes;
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
