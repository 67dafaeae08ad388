#pragma once
// What every commit writes to the record-keeping collaborators: the input
// log's "commit" and "retype" records, the usage counters, the vocabulary
// sightings and timeline, the typing history and the sentence tracker; the
// deletion of a candidate's learning, the write-back of cloud glosses and
// the save of all learning data. The Engine members doing this are declared
// in engine.hpp; this header holds their records and the free functions.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/collaborators.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {

class Engine;

// Where a committed text came from, as the input log and the usage
// statistics take it. One byte; the numbering is part of the log format.
enum class WordSource : std::uint8_t {
    Word = 0,
    Cloud = 1,
    Sentence = 2,
    English = 3,
    Shortcut = 4,
    Custom = 5,
    Emoji = 6,
    Raw = 7,
    Translation = 8,
    CloudSentence = 9,
    Voice = 10,
    FollowUp = 11,
};

// The name the input log writes ("word", "cloud", … "follow_up").
std::string_view word_source_name(WordSource source);

// What the last candidate query recorded for the commit log.
struct QueryLog {
    std::string scope;
    std::string pinyin;
    // The texts of the first page, in order.
    std::vector<std::string> top;
    // The choice model's verdict as the log writes it (JSON text), or none.
    std::optional<std::string> choice;
    bool corrected = false;
    bool rescored = false;
};

namespace learning {

// Recording into the learning store is off: private mode, or learning
// switched off in the configuration.
bool suppressed(const Engine& engine);

// The forget action of the candidate menu: the user word or personal
// English word behind the candidate, and everything the engine still holds
// that could teach it again.
Forgotten delete_candidate(Engine& engine, const Candidate& candidate);

// Cloud glosses and sentence translations that arrived: glosses of the
// learning language go to the personal glossary and the timeline. Answers
// how many glosses were written.
std::size_t gloss_fallback(Engine& engine);

// The commit's steps under the names the commit pipeline uses; each is the
// Engine member of the same purpose.
std::uint64_t record_commit(Engine& engine, std::string_view keys, std::string_view text, WordSource source);
void record_timing(Engine& engine, std::string_view text, WordSource source);
void record_sense_commit(Engine& engine, std::string_view text, const Translation& translation,
                         std::size_t sense_index);
void note_committed_text(Engine& engine, std::string_view text);

}  // namespace learning

}  // namespace veltrana::core::engine
