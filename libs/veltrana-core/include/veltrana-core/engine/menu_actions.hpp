#pragma once
// The pieces of the candidate menu's translation edits that need no engine:
// reading a sense line typed in the candidate editor and merging a user's
// sense into the senses a translator already holds. The Engine members that
// use them (set_candidate_translation, set_candidate_sense) are declared in
// engine.hpp.

#include "veltrana-core/candidate/candidate.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::menu_actions {

// A sense line: an optional part-of-speech label before a TAB, then the text.
struct SenseLine {
    std::optional<PartOfSpeech> part_of_speech;
    std::string text;

    friend bool operator==(const SenseLine&, const SenseLine&) = default;
};

// With a TAB the label before the first one is parsed (none when it does
// not parse) and the text is what follows, trimmed; without one the text is
// the trimmed line. None when no text remains, so a label and a TAB with
// nothing after it store nothing.
std::optional<SenseLine> parse_sense_line(std::string_view line);

// The user's sense becomes the first one: its text replaced and no longer
// fresh, keeping the old reading and pronunciation, and the part of speech
// unless a new one is given; with no senses it is the only one. At most two
// senses are kept.
std::vector<Sense> merge_user_sense(std::vector<Sense> senses, const SenseLine& line);

// ASCII white space removed at both ends.
std::string_view trim(std::string_view text);

}  // namespace veltrana::core::engine::menu_actions
