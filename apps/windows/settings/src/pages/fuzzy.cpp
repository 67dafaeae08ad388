// 模糊音: nine rules as check boxes, three to a line.

#include "pages/pages.hpp"

namespace veltrana::panel {

namespace {

// Ties a label and a configuration key to a member pointer, so the page can read each flag in a
// loop instead of spelling out nine check boxes.
struct Rule {
    const char* label;
    const char* key;
    bool platform::config::FuzzyRules::*field;
};

// The order is the reading order on the page, three to a line. The count must stay a multiple of
// three, because the page loop takes full groups without testing for the end of the array.
constexpr Rule rules[] = {
    {"z ↔ zh", "z_zh", &platform::config::FuzzyRules::z_zh},       {"c ↔ ch", "c_ch", &platform::config::FuzzyRules::c_ch},
    {"s ↔ sh", "s_sh", &platform::config::FuzzyRules::s_sh},       {"n ↔ l", "n_l", &platform::config::FuzzyRules::n_l},
    {"f ↔ h", "f_h", &platform::config::FuzzyRules::f_h},          {"l ↔ r", "l_r", &platform::config::FuzzyRules::l_r},
    {"an ↔ ang", "an_ang", &platform::config::FuzzyRules::an_ang}, {"en ↔ eng", "en_eng", &platform::config::FuzzyRules::en_eng},
    {"in ↔ ing", "in_ing", &platform::config::FuzzyRules::in_ing},
};

}  // namespace

Node fuzzy_check(Ctx& c, std::string label, std::string key, bool checked) {
    // The key is captured by value: the handler outlives this call, and its message needs the key
    // to say which rule changed.
    const ChangeHandler<bool> handler(handler_id("fuzzy", key),
                                      [key](bool on) { return SettingsMessage::named(Msg::Fuzzy, key, on); });
    // A fixed width for each box makes the columns line up across the lines, whatever the length
    // of the labels.
    return check_box(c, "fuzzy." + key, std::move(label), checked, true, handler, 150.0f);
}

Node fuzzy_page(Ctx& c, const Settings& s) {
    std::vector<NodeId> lines;
    // With nine rules `first` takes the values 0, 3 and 6, giving three lines.
    for (std::size_t first = 0; first < std::size(rules); first += 3) {
        std::vector<NodeId> boxes;
        for (std::size_t i = first; i < first + 3; ++i) {
            // The member pointer picks the rule's flag out of the current settings: for index 4
            // this reads `fuzzy.f_h`.
            auto box = fuzzy_check(c, rules[i].label, rules[i].key, s.config.fuzzy.*rules[i].field);
            if (!box) return box;
            boxes.push_back(*box);
        }
        auto line = row_stack(c, 12, boxes);
        if (!line) return line;
        lines.push_back(*line);
    }
    auto hint = hint_text(c,
                          "勾上的两种读音互相通用（比如开 z ↔ zh，敲 zi 也出 zhi 的字），模糊命中的词排在准确命中之后。an ↔ ang "
                          "含 ian/iang、uan/uang。缺省全关。");
    if (!hint) return hint;
    lines.push_back(*hint);
    auto body = stack(c, 8, lines);
    if (!body) return body;
    return page_frame(c, "模糊音", *body);
}

}  // namespace veltrana::panel
