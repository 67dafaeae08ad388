#include "veltrana-core/engine/commit/buffer.hpp"

#include "veltrana-core/engine/commit/align.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/learning.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::engine::commit {

std::optional<PhraseBufferRecord> buffer_phrase(Engine& engine, std::size_t limit) {
    namespace log = base::log;
    const CommitChain& chain = engine.commit_chain;
    if (chain.edits != 0) {
        VLOG_DEBUG("veltrana_core::engine::commit::buffer", "这段拼音中途改过输入，不合成整段词");
        return std::nullopt;
    }
    if (chain.pieces.size() < 2 || chain.start_input.empty()) return std::nullopt;

    std::string word;
    std::vector<std::string> syllables;
    for (const CommitChain::Piece& piece : chain.pieces) {
        word += piece.text;
        syllables.insert(syllables.end(), piece.syllables.begin(), piece.syllables.end());
    }
    std::string pinyin;
    for (const std::string& s : syllables) pinyin += s;
    const std::size_t chars = base::text::count_scalars(word);
    if (chars > limit || chars != syllables.size() || pinyin != chain.start_input) return std::nullopt;

    PhraseBufferRecord record;
    record.input = chain.start_input;
    record.pinyin = pinyin;
    record.word = word;
    record.abbreviation = abbreviation_key(engine, syllables, record.input);
    if (learning::suppressed(engine)) return record;

    UserDataStore& store = *engine.user_data;
    store.record_input_choice(record.input, record.pinyin, record.word);
    if (!record.abbreviation.empty()) store.record_input_choice(record.abbreviation, "", record.word);
    if (!engine.phrase_in_dictionaries(word, syllables) && store.count_under_input(record.input, word) != 0) {
        VLOG_DEBUG("veltrana_core::engine::commit::buffer", "buffer phrase learned as a user word",
                   log::field("text", word));
        store.record_user_word(word, syllables);
        Candidate candidate;
        candidate.text = word;
        candidate.kind = CandidateKind::Chinese;
        candidate.syllables = SyllableList(syllables);
        store.record_choice(candidate);
        record.learned = true;
    }
    return record;
}

}  // namespace veltrana::core::engine::commit
