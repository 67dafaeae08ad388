#include "dispatch/key_hint_rows.hpp"

#include <string_view>

namespace veltrana::server::dispatch {

std::vector<std::vector<ui::KeyHintKey>> shuangpin_key_rows(const core::shuangpin::Layout& layout,
                                                            std::optional<char32_t> pending_initial) {
    static constexpr std::string_view keyboard[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::string_view plain_initials = "bpmfdtnlgkhjqxrzcsyw";
    const platform::scheme::ShuangpinLayout parts = layout.to_parts();
    std::vector<std::vector<ui::KeyHintKey>> rows;
    for (std::string_view letters : keyboard) {
        auto& row = rows.emplace_back();
        for (char letter : letters) {
            ui::KeyHintKey key;
            key.key = static_cast<char32_t>(letter);
            bool has_initial = false;
            for (const auto& [k, initial] : parts.initials) {
                if (k != key.key) continue;
                key.texts.push_back(initial);
                has_initial = true;
            }
            if (!has_initial && plain_initials.find(letter) != std::string_view::npos) {
                key.texts.emplace_back(1, letter);
            }
            for (const auto& [k, finals] : parts.finals) {
                if (k == key.key) key.texts.insert(key.texts.end(), finals.begin(), finals.end());
            }
            if (pending_initial && *pending_initial == key.key) key.state = ui::KeyHintKey::State::Pressed;
            row.push_back(std::move(key));
        }
    }
    return rows;
}

}  // namespace veltrana::server::dispatch
