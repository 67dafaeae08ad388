#pragma once
// The custom-phrase editor card: opening it on a phrase, saving or deleting
// through config.toml, closing it; and the one rule that keeps a change
// made elsewhere since the card opened from being overwritten.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/phrases.hpp"

namespace veltrana::settings::phrase_editor {

// Where an open card came from: a new phrase (no index), or the entry at
// `index` as it was then (`snapshot`).
struct PhraseOrigin {
    std::optional<std::size_t> index;
    std::optional<CustomPhrase> snapshot;
};

// The list to save: the edit (none deletes) applied to the current list.
// An existing entry must still be in its place with the content it had,
// else the text of "phrases.changed_elsewhere".
base::Result<std::vector<CustomPhrase>, std::string> apply(const PhraseOrigin& origin,
                                                          std::span<const CustomPhrase> current,
                                                          std::optional<CustomPhrase> edit);

// A weight as typed: blanks around it, one leading "+", decimal digits only,
// 1 to 999.
std::optional<std::uint32_t> parse_weight(std::string_view text);

void open(App& app, std::optional<std::size_t> index);
// Saves the card's phrase, or deletes it; on failure the card stays open with
// the reason.
void save(App& app, bool remove);
void close(App& app);

// Writes the whole list and re-reads; the writer's error text.
std::optional<std::string> save_phrases(App& app, std::span<const CustomPhrase> phrases);

}  // namespace veltrana::settings::phrase_editor
