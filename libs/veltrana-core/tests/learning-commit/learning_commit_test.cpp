/*
 * Follows a commit from typed letters to everything it leaves behind: calls to the learning store,
 * log records, usage counts, the commit chain and the snapshot that later allows the learning to
 * be taken back. The engine owns in-memory fakes of the store, the log and the usage recorder, and
 * the fixture keeps plain pointers to them for reading. Most tests type letters, commit a
 * hand-made candidate and compare the recorded lines. Tests of taking back mark the last snapshot
 * as deleted before they commit again.
 */
#include "veltrana-core/engine/commit/pipeline.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;
using veltrana::dictionary::Dictionary;

// A learning store that keeps what it is told in memory: a real personal
// n-gram and a line per call, so tests see the order and the arguments.
class MemoryStore final : public UserDataStore {
public:
    std::vector<std::string> calls;
    // Kept apart from calls so that a word can be counted by its exact text, without the prefix.
    std::vector<std::string> user_words_added;
    // A real n-gram, changed by both recording and forgetting, so tests can check the resulting
    // counts and not just the calls.
    sentence::UserNgram ngram;
    // Counts only grow: undo_input_choice writes its line but leaves this map alone, so an undo
    // has to be read from calls.
    std::map<std::pair<std::string, std::string>, std::uint32_t> input_counts;

    void record_choice(const Candidate& c) override { calls.push_back("choice " + c.text); }
    void record_input_choice(std::string_view input, std::string_view key, std::string_view word) override {
        // An empty key still leaves its two separating spaces, which is why an expected line can
        // read "input ^nh  你好".
        calls.push_back("input " + std::string(input) + " " + std::string(key) + " " + std::string(word));
        ++input_counts[{std::string(input), std::string(word)}];
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        auto it = input_counts.find({std::string(input), std::string(word)});
        return it == input_counts.end() ? 0 : it->second;
    }
    void undo_choice(std::string_view word) override { calls.push_back("undo choice " + std::string(word)); }
    void undo_input_choice(std::string_view input, std::string_view key, std::string_view word) override {
        calls.push_back("undo input " + std::string(input) + " " + std::string(key) + " " + std::string(word));
    }
    void forget_transition(const sentence::NgramContext& c, std::string_view word, std::uint32_t times) override {
        ngram.forget(c, word, times);
        // A dash stands for no previous word, so forgetting 你 at the start of a chain reads
        // "forget ->你".
        calls.push_back("forget " + std::string(c.prev.value_or("-")) + ">" + std::string(word));
    }
    void record_user_word(std::string_view word, std::span<const std::string>) override {
        user_words_added.emplace_back(word);
        calls.push_back("user word " + std::string(word));
    }
    void record_english_word(std::string_view word) override { calls.push_back("english " + std::string(word)); }
    void record_transition(const sentence::NgramContext& c, std::string_view word, std::uint32_t times) override {
        ngram.record(c, word, times);
        calls.push_back("transition " + std::string(c.prev.value_or("-")) + ">" + std::string(word));
    }
    // Gives null while nothing is recorded, so the engine then works as if there were no personal
    // n-gram at all.
    const sentence::PersonalNgram* user_words() const override { return ngram.total() ? &ngram : nullptr; }
    void record_typo(std::string_view typed, std::string_view intended) override {
        calls.push_back("typo " + std::string(typed) + " " + std::string(intended));
    }
    void forget_typo(std::string_view typed, std::string_view intended) override {
        calls.push_back("forget typo " + std::string(typed) + " " + std::string(intended));
    }
    void record_code_word(std::string_view scheme, std::string_view word, std::string_view code) override {
        calls.push_back("code " + std::string(scheme) + " " + std::string(word) + " " + std::string(code));
    }
    Forgotten delete_word(std::string_view word) override {
        calls.push_back("delete " + std::string(word));
        return {true, false};
    }
};

class MemoryLog final : public InputLogSink {
public:
    std::vector<std::pair<std::string, nlohmann::json>> records;
    void append(std::string_view kind, const nlohmann::json& fields) override { records.emplace_back(kind, fields); }
    std::size_t count(std::string_view kind) const {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& r : records) n += r.first == kind;
        return n;
    }
};

class MemoryUsage final : public UsageRecorder {
public:
    std::vector<usage::Counters> events;
    void record(const usage::Counters& c) override { events.push_back(c); }
};

// The pointers refer to objects owned by the engine, so they are valid only as long as it lives
// and keeps them.
struct Fixture {
    MemoryStore* store = nullptr;
    MemoryLog* log = nullptr;
    MemoryUsage* usage = nullptr;
    Engine engine;
};

Fixture make() {
    // 你 and 妳 share the reading ni, with counts of 100 and 10, so the conversion prefers 你. The
    // sentence test depends on that gap.
    auto parsed = Dictionary::parse_text("你\tni\t100\n好\thao\t100\n妳\tni\t10\n中国\tzhong guo\t100\n");
    EXPECT_TRUE(parsed.ok());
    auto store = std::make_unique<MemoryStore>();
    auto log = std::make_unique<MemoryLog>();
    auto usage = std::make_unique<MemoryUsage>();
    // The plain pointers must be taken before the moves below, which leave the unique pointers
    // empty.
    MemoryStore* s = store.get();
    MemoryLog* l = log.get();
    MemoryUsage* u = usage.get();
    // EXPECT does not stop on failure, so the result is checked again here before it is read; a
    // failed parse falls back to an empty dictionary.
    Engine e = Engine::create(parsed.ok() ? std::move(*parsed) : Dictionary())
                   .with_user_data(std::move(store))
                   .with_input_log(std::move(log))
                   .with_usage_stats(std::move(usage));
    return Fixture{s, l, u, std::move(e)};
}

void type(Engine& e, std::string_view text) {
    // The cast suits ASCII letters only; other text would need decoding first.
    for (char c : text) e.composition.insert_char(static_cast<char32_t>(c));
}

Candidate word(std::string text, std::vector<std::string> syllables,
               CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    c.syllables = SyllableList(syllables);
    return c;
}

// Types and commits in one step; the composition need not be empty beforehand, as the letters are
// added to what is there.
std::string commit_typed(Engine& e, std::string_view typed, const Candidate& c) {
    type(e, typed);
    return e.commit_text(c);
}

std::size_t count_of(const std::vector<std::string>& calls, std::string_view line) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), line));
}

TEST(LearningCommit, AChineseCommitRecordsInOrderAndKeepsASnapshot) {
    Fixture f = make();
    EXPECT_EQ(commit_typed(f.engine, "nihao", word("你好", {"ni", "hao"})), "你好");
    EXPECT_TRUE(f.engine.composition.empty());
    // The order is part of the check: the word itself, the word under the full input, the word
    // under its initials "^nh" with an empty key, then the transition, which has no previous word
    // yet.
    const std::vector<std::string> expected{"choice 你好", "input nihao nihao 你好", "input ^nh  你好",
                                            "transition ->你好"};
    EXPECT_EQ(f.store->calls, expected);
    ASSERT_EQ(f.log->count("commit"), 1u);
    const nlohmann::json& rec = f.log->records.back().second;
    EXPECT_EQ(rec["keys"], "nihao");
    EXPECT_EQ(rec["source"], "word");
    // Commit ids start at 1, and the snapshot below carries the same id.
    EXPECT_EQ(rec["id"], 1);
    ASSERT_EQ(f.usage->events.size(), 1u);
    EXPECT_EQ(f.usage->events[0].han_chars, 2u);
    EXPECT_EQ(f.usage->events[0].picks, 1u);
    ASSERT_EQ(f.engine.edit_snapshots.size(), 1u);
    const EditSnapshot& s = f.engine.edit_snapshots[0];
    EXPECT_EQ(s.input, "nihao");
    EXPECT_EQ(s.chosen_word, "你好");
    // The snapshot keeps both forms the choice was recorded under, the typed input and the
    // initials.
    EXPECT_EQ(s.input_choice, (InputChoiceRecord{"nihao", "你好", "^nh"}));
    EXPECT_EQ(s.transitions.size(), 1u);
    EXPECT_EQ(s.commit_id, 1u);
    EXPECT_EQ(f.engine.history.recent_text(10), "你好");
}

TEST(LearningCommit, APairCommittedThreeTimesBecomesAUserWord) {
    Fixture f = make();
    for (int round = 1; round <= 3; ++round) {
        commit_typed(f.engine, "ni", word("你", {"ni"}));
        commit_typed(f.engine, "hao", word("好", {"hao"}));
        // Nothing is added in rounds one and two; the third 你 followed by 好 makes the word, and
        // makes it once.
        EXPECT_EQ(count_of(f.store->user_words_added, "你好"), round == 3 ? 1u : 0u) << round;
    }
    // 好 is also followed by 你, but only between rounds, which is twice in three rounds and so one
    // short of the three needed.
    EXPECT_EQ(count_of(f.store->user_words_added, "好你"), 0u);
    // Three pairs give a count of six, so each pair weighs two.
    EXPECT_EQ(f.store->ngram.bigram_count("你", "好"), 6u);
}

TEST(LearningCommit, APairOfOnePartialCommitSequenceBecomesAUserWordAtOnce) {
    Fixture f = make();
    type(f.engine, "nihao");
    // The candidate covers only ni, so its text is held back and the call returns an empty string
    // while hao stays in the composition.
    EXPECT_EQ(f.engine.commit_text(word("你", {"ni"})), "");
    EXPECT_EQ(f.engine.composition.text(), "hao");
    EXPECT_TRUE(f.engine.commit_chain.continues);
    // Nothing is left to convert now, so the held 你 comes out together with 好.
    EXPECT_EQ(f.engine.commit_text(word("好", {"hao"})), "你好");
    EXPECT_GE(count_of(f.store->user_words_added, "你好"), 1u);
    // The whole sequence is also learned under the typed input.
    EXPECT_EQ(count_of(f.store->calls, "input nihao nihao 你好"), 1u);
    ASSERT_TRUE(f.engine.edit_snapshots.back().phrase_buffer);
    // The buffer is marked as learned already, since the pair came from one unbroken sequence and
    // did not need three rounds.
    EXPECT_TRUE(f.engine.edit_snapshots.back().phrase_buffer->learned);
}

TEST(LearningCommit, SameWordTwiceRecordsTheTransitionButNoPhrase) {
    Fixture f = make();
    // Eight commits make seven pairs, well over the three that suffice for two different words,
    // yet a word followed by itself adds no user word. The seven pairs still count two each, hence
    // 14.
    for (int i = 0; i < 8; ++i) commit_typed(f.engine, "ni", word("你", {"ni"}));
    EXPECT_TRUE(f.store->user_words_added.empty());
    EXPECT_EQ(f.store->ngram.bigram_count("你", "你"), 14u);
}

TEST(LearningCommit, PrivateModeLearnsAndLogsNothingButStillCommits) {
    Fixture f = make();
    // Sets the three flags directly on the engine, so learning and logging are both held off here.
    f.engine.private_mode = f.engine.learning_suppressed = f.engine.input_log_suppressed = true;
    EXPECT_EQ(commit_typed(f.engine, "nihao", word("你好", {"ni", "hao"})), "你好");
    EXPECT_TRUE(f.store->calls.empty());
    EXPECT_TRUE(f.log->records.empty());
    // Usage is still counted, unlike learning and logging.
    EXPECT_EQ(f.usage->events.size(), 1u);
    EXPECT_TRUE(f.engine.composition.empty());
    ASSERT_EQ(f.engine.edit_snapshots.size(), 1u);
    // Nothing was taught, so there is nothing a later undo could take back.
    EXPECT_FALSE(f.engine.edit_snapshots[0].chosen_word);
    EXPECT_TRUE(f.engine.edit_snapshots[0].transitions.empty());
}

TEST(LearningCommit, LearningOffStillLogs) {
    Fixture f = make();
    // Switching learning off does not touch the log; that takes the separate suppression flag.
    f.engine.learning_off = true;
    commit_typed(f.engine, "nihao", word("你好", {"ni", "hao"}));
    EXPECT_TRUE(f.store->calls.empty());
    EXPECT_EQ(f.log->count("commit"), 1u);
}

// Marks the last commit as fully deleted by setting its deleted count to its length, without
// replaying any key presses.
void delete_last(Engine& e) { e.edit_snapshots.back().deleted_chars = e.edit_snapshots.back().char_count; }

TEST(LearningCommit, ChoosingAnotherWordAfterDeletingTakesTheLearningBack) {
    Fixture f = make();
    commit_typed(f.engine, "ni", word("你", {"ni"}));
    delete_last(f.engine);
    // Cleared so that the counts below cover only the second commit.
    f.store->calls.clear();
    // The same input with another word, right after the first was deleted, is read as a
    // correction: the choice, the input choice and the transition of 你 are each taken back once.
    commit_typed(f.engine, "ni", word("妳", {"ni"}));
    EXPECT_EQ(count_of(f.store->calls, "undo choice 你"), 1u);
    EXPECT_EQ(count_of(f.store->calls, "undo input ni ni 你"), 1u);
    EXPECT_EQ(count_of(f.store->calls, "forget ->你"), 1u);
    EXPECT_EQ(f.log->count("retract"), 1u);
    // The real n-gram confirms that the forgotten amount equals the recorded one, since the count
    // is back at zero.
    EXPECT_EQ(f.store->ngram.bigram_count(std::nullopt, "你"), 0u);
}

// A keyboard slip of the typo table spelling hao, e.g. "hap".
std::optional<std::string> slip_of_hao() {
    // Which slips exist depends on the table, so several spellings are tried and the first one
    // listing hao is used.
    for (std::string_view s : {"hap", "jao", "gao", "hai", "hso", "hail", "bao"}) {
        for (const auto& alternative : sentence::lattice::static_word_lookup(s)) {
            if (alternative.text == "hao") return std::string(s);
        }
    }
    return std::nullopt;
}

TEST(LearningCommit, AKeyboardSlipIsRecordedOnCommitAndTakenBackWithTheWrongChoice) {
    const std::optional<std::string> slip = slip_of_hao();
    // Without a suitable entry there is nothing to test, so the test is skipped instead of
    // failing.
    if (!slip) GTEST_SKIP() << "no keyboard slip of hao in the table";
    Fixture f = make();
    // The letters differ from the candidate's second syllable, and that difference is what gets
    // recorded. With hap as the slip, nihap committed as ni hao gives "typo hap hao".
    commit_typed(f.engine, "ni" + *slip, word("你好", {"ni", "hao"}));
    EXPECT_EQ(count_of(f.store->calls, "typo " + *slip + " hao"), 1u);
    ASSERT_EQ(f.engine.edit_snapshots.back().typos, (std::vector<TypoPair>{{*slip, "hao"}}));

    delete_last(f.engine);
    f.store->calls.clear();
    // The slip is typed again, but the other word still takes the earlier typo back along with the
    // choice.
    commit_typed(f.engine, "ni" + *slip, word("妳好", {"ni", "hao"}));
    EXPECT_EQ(count_of(f.store->calls, "forget typo " + *slip + " hao"), 1u);
    EXPECT_EQ(count_of(f.store->calls, "undo choice 你好"), 1u);
    EXPECT_EQ(f.log->count("retract"), 1u);
}

TEST(LearningCommit, ChoosingTheSameWordAgainTakesNothingBack) {
    Fixture f = make();
    commit_typed(f.engine, "ni", word("你", {"ni"}));
    delete_last(f.engine);
    f.store->calls.clear();
    commit_typed(f.engine, "ni", word("你", {"ni"}));
    // The prefix covers both undone choices and undone inputs; lines starting with forget are not
    // looked at here.
    for (const std::string& call : f.store->calls) EXPECT_FALSE(call.starts_with("undo")) << call;
    EXPECT_EQ(f.log->count("retract"), 0u);
}

TEST(LearningCommit, ASlightlyDifferentInputAfterDeletingIsARetype) {
    Fixture f = make();
    commit_typed(f.engine, "zhongguo", word("中国", {"zhong", "guo"}));
    delete_last(f.engine);
    // One g fewer than before and the same word: this counts as a corrected spelling, so a retype
    // is logged and no choice is undone.
    commit_typed(f.engine, "zhonguo", word("中国", {"zhong", "guo"}));
    ASSERT_EQ(f.log->count("retype"), 1u);
    for (const auto& [kind, fields] : f.log->records) {
        if (kind != "retype") continue;
        EXPECT_EQ(fields["before"], "zhongguo");
        EXPECT_EQ(fields["after"], "zhonguo");
        // Refers to the first commit by its id.
        EXPECT_EQ(fields["of"], 1);
    }
    for (const std::string& call : f.store->calls) EXPECT_FALSE(call.starts_with("undo")) << call;
}

TEST(LearningCommit, AnEditedSequenceIsNotBufferedAsOnePhrase) {
    Fixture f = make();
    type(f.engine, "nihao");
    f.engine.commit_text(word("你", {"ni"}));
    // One edit between the two partial commits is enough to stop the buffering; without it the
    // same sequence fills the phrase buffer, as the pair test above shows.
    f.engine.commit_chain.edits = 1;
    f.engine.commit_text(word("好", {"hao"}));
    EXPECT_FALSE(f.engine.edit_snapshots.back().phrase_buffer);
}

TEST(LearningCommit, SourcesByKind) {
    // Several kinds share a source: code words count as words, kaomoji and symbols as emoji, and
    // generated texts as sentences.
    const std::vector<std::pair<CandidateKind, WordSource>> table{
        {CandidateKind::Chinese, WordSource::Word},        {CandidateKind::Code, WordSource::Word},
        {CandidateKind::English, WordSource::English},     {CandidateKind::Cloud, WordSource::Cloud},
        {CandidateKind::Shortcut, WordSource::Shortcut},   {CandidateKind::Custom, WordSource::Custom},
        {CandidateKind::Emoji, WordSource::Emoji},         {CandidateKind::Kaomoji, WordSource::Emoji},
        {CandidateKind::Symbol, WordSource::Emoji},        {CandidateKind::Sentence, WordSource::Sentence},
        {CandidateKind::Generated, WordSource::Sentence},
    };
    for (const auto& [kind, source] : table) EXPECT_EQ(commit::source_for_kind(kind), source);
    EXPECT_EQ(word_source_name(WordSource::FollowUp), "follow_up");
    EXPECT_EQ(word_source_name(WordSource::CloudSentence), "cloud_sentence");
}

TEST(LearningCommit, ASymbolWithoutSyllablesConsumesAllTypedText) {
    Fixture f = make();
    type(f.engine, "haha");
    // With no syllables there is nothing to tell how many letters the emoji stands for, so the
    // whole input is used up. It also teaches the store nothing.
    f.engine.commit_text(word("😄", {}, CandidateKind::Emoji));
    EXPECT_TRUE(f.engine.composition.empty());
    EXPECT_TRUE(f.store->calls.empty());
}

TEST(LearningCommit, TranslationsAreCountedAndOnlyAValidSenseCommits) {
    Fixture f = make();
    Candidate c = word("你好", {"ni", "hao"});
    Translation t;
    t.senses.push_back(Sense{std::nullopt, "hello", std::nullopt, std::nullopt, false});
    c.translation = t;
    type(f.engine, "nihao");
    // Index 1 is past the only sense, so nothing is committed and the letters stay, which lets the
    // next call succeed on the same composition.
    EXPECT_FALSE(f.engine.commit_translation(c, 1));
    EXPECT_EQ(f.engine.composition.text(), "nihao");
    EXPECT_EQ(f.engine.commit_translation(c, 0), "hello");
    EXPECT_EQ(f.log->records.back().second["source"], "translation");
    // A candidate without any translation commits nothing, even for index 0.
    EXPECT_FALSE(f.engine.commit_translation(word("你", {"ni"}), 0));
}

TEST(LearningCommit, ForgettingACandidateDropsItsSnapshots) {
    Fixture f = make();
    commit_typed(f.engine, "nihao", word("你好", {"ni", "hao"}));
    // Typing on: the conversion's span lists hold the word until it is forgotten.
    type(f.engine, "nihao");
    f.engine.query();
    // Makes sure the cache is filled first; otherwise finding it empty after the deletion would
    // show nothing.
    ASSERT_GT(f.engine.span_cache.borrow()->size(), 0u);
    // Besides the store's entry, the deletion has to clear whatever could bring the word back or
    // refer to it: the cached spans, the snapshots and the chain's last word.
    const Forgotten r = learning::delete_candidate(f.engine, word("你好", {"ni", "hao"}));
    EXPECT_TRUE(r.user_word);
    EXPECT_EQ(f.engine.span_cache.borrow()->size(), 0u);
    EXPECT_TRUE(f.engine.edit_snapshots.empty());
    EXPECT_FALSE(f.engine.commit_chain.previous);
    // An emoji is not a learned word, so the result is the default one.
    EXPECT_EQ(learning::delete_candidate(f.engine, word("😄", {}, CandidateKind::Emoji)), Forgotten{});
}

TEST(LearningCommit, ASentenceIsLearnedWordByWordOnlyWhenTheConversionGivesIt) {
    Fixture f = make();
    // The conversion of nihao gives 你好 too, so the sentence is split into 你 and 好 and learned as
    // two transitions.
    commit_typed(f.engine, "nihao", word("你好", {"ni", "hao"}, CandidateKind::Sentence));
    EXPECT_EQ(count_of(f.store->calls, "transition ->你"), 1u);
    EXPECT_EQ(count_of(f.store->calls, "transition 你>好"), 1u);
    EXPECT_EQ(f.engine.edit_snapshots.back().transitions.size(), 2u);

    // A second fixture, so that the transitions and the chain of the first commit cannot affect
    // this check.
    Fixture g = make();
    commit_typed(g.engine, "nihao", word("妳好", {"ni", "hao"}, CandidateKind::Sentence));
    for (const std::string& call : g.store->calls) EXPECT_FALSE(call.starts_with("transition")) << call;
    // With no word split to rely on, the chain also has no last word for the next commit to link
    // to.
    EXPECT_FALSE(g.engine.commit_chain.previous);
}

TEST(LearningCommit, ConsecutiveShapeCodeCommitsBecomeCodeWords) {
    Fixture f = make();
    // The table already holds 中国 under khlg, which is the first two letters of khk and of lgyi. A
    // phrase found there under its own code is not recorded again.
    auto table = veltrana::dictionary::code_table::CodeTable::parse_text(
        "中\tkhk\t5\n国\tlgyi\t5\n人\twwww\t5\n中国\tkhlg\t5\n");
    ASSERT_TRUE(table.ok());
    CodeScheme scheme;
    scheme.name = "wubi";
    scheme.table = std::make_shared<const veltrana::dictionary::code_table::CodeTable>(std::move(*table));
    scheme.phrase_codes = true;
    f.engine.code_scheme = scheme;
    commit_typed(f.engine, "khk", word("中", {}, CandidateKind::Code));
    commit_typed(f.engine, "lgyi", word("国", {}, CandidateKind::Code));
    // 中国 is in the table under its phrase code already.
    for (const std::string& call : f.store->calls) EXPECT_FALSE(call.starts_with("code")) << call;
    commit_typed(f.engine, "wwww", word("人", {}, CandidateKind::Code));
    // Three characters give the first letter of the first two codes and two letters of the last:
    // k, l and ww make klww.
    EXPECT_EQ(count_of(f.store->calls, "code wubi 中国人 klww"), 1u);
    // The shorter ending of the run is recorded as well; two characters give two letters each, lg
    // and ww.
    EXPECT_EQ(count_of(f.store->calls, "code wubi 国人 lgww"), 1u);

    // A commit with syllables ends the run of code texts, so words typed by sound and by shape are
    // not joined into one phrase.
    commit_typed(f.engine, "ni", word("你", {"ni"}));
    EXPECT_TRUE(f.engine.commit_chain.code_texts.empty());
    // With automatic phrases off, a code commit is not even remembered, so no run can build up.
    f.engine.auto_phrase_enabled = false;
    commit_typed(f.engine, "khk", word("中", {}, CandidateKind::Code));
    EXPECT_TRUE(f.engine.commit_chain.code_texts.empty());
}

}  // namespace
