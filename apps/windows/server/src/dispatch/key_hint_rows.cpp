/*
 * Builds the key hint's rows from the core's description of a shuangpin layout, turning each key's
 * pending-syllable result into a display state.
 */
#include "dispatch/key_hint_rows.hpp"

#include "veltrana-core/shuangpin/key_hint.hpp"


namespace veltrana::server::dispatch {

std::vector<std::vector<ui::KeyHintKey>> shuangpin_key_rows(const core::shuangpin::Layout& layout,
                                                            std::optional<char32_t> pending_initial) {
    using Next = core::shuangpin::KeyHintNext;
    std::vector<std::vector<ui::KeyHintKey>> rows;
    for (std::string_view letters : core::shuangpin::key_hint_rows) {
        auto& row = rows.emplace_back();
        for (const auto& found : core::shuangpin::key_hint_row(letters, layout, pending_initial)) {
            const auto* hint = &found;
            ui::KeyHintKey key;
            key.key = hint->key;
            // The initial goes in before the finals, and that order is what the hint shows.
            if (hint->initial) key.texts.push_back(*hint->initial);
            key.texts.insert(key.texts.end(), hint->finals.begin(), hint->finals.end());
            // With no key pending, the state stays at its default. next_text is filled only when
            // the two keys spell a syllable; a dimmed or pressed key still carries its own texts.
            switch (hint->next.kind) {
                case Next::Kind::NoPending: break;
                case Next::Kind::SameKey: key.state = ui::KeyHintKey::State::Pressed; break;
                case Next::Kind::Syllable:
                    key.state = ui::KeyHintKey::State::Next;
                    key.next_text = hint->next.syllable;
                    break;
                case Next::Kind::NoSyllable: key.state = ui::KeyHintKey::State::Dimmed; break;
            }
            row.push_back(std::move(key));
        }
    }
    return rows;
}

}  // namespace veltrana::server::dispatch
