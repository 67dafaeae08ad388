/*
 * Runs the sentence conversion on small engines with known words and checks which candidates come
 * out and in what order. convert_span returns the sentences for one path but may also edit the
 * word list it is given, by removing a word or inserting a corrected text. convert_with_spans puts
 * its results straight into the list, and reads or fills state held by the engine: the
 * composition, the converted and corrected texts and the rescore cache. The last part repeats
 * these steps with some words held back in PendingWords, which must not change the outcome.
 */
#include "support.hpp"

#include "veltrana-core/engine/query/pending_words.hpp"

#include "veltrana-dictionary/word_list.hpp"

#include <algorithm>

namespace converting_test {
namespace {

using veltrana::core::engine::ChoiceWorker;
using veltrana::core::engine::RescoreWorker;
using veltrana::core::engine::query::TailMatch;
using Texts = std::vector<std::string>;

// Results can come back in two ways, as returned sentences and as changes to list, so the tests
// below look at both.
std::vector<Candidate> span(Fixture& f, std::vector<Candidate>& list, const SyllablePath& p, bool typo,
                            bool alternatives) {
    return converting::convert_span(f.engine, list, p, typo, alternatives);
}

// A path of one syllable has nothing to join, so no sentence is made.
TEST(ConvertSpan, NothingForOneSyllable) {
    auto f = make_engine();
    std::vector<Candidate> list;
    EXPECT_TRUE(span(f, list, path({{"ni", true}}), false, true).empty());
}

TEST(ConvertSpan, NothingWhenAWordCoversALoneTrailingInitial) {
    auto f = make_engine();
    // The lone "m" is completed by the search: the sentence reports the full syllable "ma".
    const auto p = path({{"ni", true}, {"hao", true}, {"m", false}});
    std::vector<Candidate> list;
    auto sentences = span(f, list, p, false, true);
    ASSERT_EQ(texts(sentences), Texts{"你好吗"});
    EXPECT_EQ(sentences[0].kind, CandidateKind::Sentence);
    EXPECT_EQ(sentences[0].syllables, (Texts{"ni", "hao", "ma"}));

    // The word has another text than the sentence, 你好马 against 你好吗. Covering all three syllables
    // is enough to keep the sentence out when the last one is a bare initial.
    list = {word("你好马", {"ni", "hao", "ma"})};
    EXPECT_TRUE(span(f, list, p, false, true).empty());
}

TEST(ConvertSpan, AlternativesAskForMoreSentencesFromFourSyllables) {
    auto f = make_engine();
    const auto four = path({{"wo", true}, {"men", true}, {"ni", true}, {"hao", true}});
    std::vector<Candidate> list;
    auto three = span(f, list, four, false, true);
    // Four syllables with alternatives give three sentences. Without alternatives, or with three
    // syllables, there is one.
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].text, "我们你好");
    EXPECT_EQ(span(f, list, four, false, false).size(), 1u);
    EXPECT_EQ(span(f, list, path({{"ni", true}, {"hao", true}, {"ma", true}}), false, true).size(), 1u);

    // With a choice worker present the search returns more sentences, up to 16.
    f.engine.choice_worker = ChoiceWorker{};
    auto sixteen = span(f, list, four, false, true);
    EXPECT_GT(sixteen.size(), 3u);
    EXPECT_LE(sixteen.size(), 16u);
    for (const auto& c : sixteen) EXPECT_EQ(c.kind, CandidateKind::Sentence) << c.text;
}

TEST(ConvertSpan, ABestSentenceThatIsAPlainDictionaryWordIsNotOffered) {
    auto f = make_engine();
    std::vector<Candidate> list;
    // The list is empty, so what stops the sentence is the dictionary entry and not a duplicate
    // among the candidates.
    EXPECT_TRUE(span(f, list, path({{"ni", true}, {"hao", true}}), false, true).empty());
}

// The rule for single dictionary words also holds behind the best sentence: such a result is left
// out, and the better one before it is still offered.
TEST(ConvertSpan, LaterSentencesOfOneWordAreSkipped) {
    // The four-syllable word has a count of 1 against 800 for each of the two-syllable words, so
    // the joined sentence wins and the single word comes second.
    constexpr std::string_view words =
        "中国\tzhong guo\t800\n"
        "人民\tren min\t800\n"
        "钟国仁敏\tzhong guo ren min\t1\n";
    auto f = make_engine({.words = words});
    const auto p = path({{"zhong", true}, {"guo", true}, {"ren", true}, {"min", true}});
    auto spellings = veltrana::core::parser::syllable_spellings(p);
    // Asks the search directly, to show that it does find 钟国仁敏. Its absence below is then the work
    // of convert_span.
    EXPECT_EQ(texts(converting::convert_sentence(f.engine, spellings, false, false, 3)),
              (Texts{"中国人民", "钟国仁敏"}));
    std::vector<Candidate> list;
    EXPECT_EQ(texts(span(f, list, p, false, true)), Texts{"中国人民"});
}

TEST(ConvertSpan, AMarkedBestSentenceOffersNothing) {
    auto f = make_engine();
    std::vector<Candidate> list;
    auto p = path({{"ni", true}, {"hao", true}, {"qiong", true}});
    auto spellings = veltrana::core::parser::syllable_spellings(p);
    // The search itself does return a result here, so the empty answer below comes from the marked
    // word and not from a failed search.
    auto results = converting::convert_sentence(f.engine, spellings, false, false, 1);
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(converting::has_marked_word(results[0]));
    EXPECT_TRUE(span(f, list, p, false, true).empty());
}

TEST(ConvertSpan, ASentenceEqualToAWordCandidate) {
    // 我们 spelled as two words: the search prefers 我 + 们.
    constexpr std::string_view with_word = "我\two\t1000\n们\tmen\t1000\n我们\two men\t1\n";
    constexpr std::string_view without_word = "我\two\t1000\n们\tmen\t1000\n";
    // These counts favour 我 followed by 们, so the best path is made of two words even where 我们 is
    // a word of its own.
    constexpr std::string_view unigrams = "<s>\t100\n我\t100\n们\t100\n";
    constexpr std::string_view pairs = "<s>\t我\t100\n我\t们\t100\n";
    const auto p = path({{"wo", true}, {"men", true}});

    auto f = make_engine({.words = with_word, .unigrams = unigrams, .pairs = pairs});
    // Same syllables and a dictionary word: the sentence is not offered.
    std::vector<Candidate> list{word("我们", {"wo", "men"}), word("我", {"wo"})};
    // Nothing is returned and the list keeps its word, so 我们 is still offered exactly once.
    EXPECT_TRUE(span(f, list, p, false, true).empty());
    EXPECT_EQ(texts(list), (Texts{"我们", "我"}));

    // Other syllables: the word goes and the sentence takes its place.
    list = {word("我们", {"wo", "man"}), word("我", {"wo"})};
    auto sentences = span(f, list, p, false, true);
    // The word is taken out of the list as the sentence is returned, so a caller that joins the
    // two shows the text once.
    EXPECT_EQ(texts(sentences), Texts{"我们"});
    EXPECT_EQ(sentences[0].kind, CandidateKind::Sentence);
    EXPECT_EQ(texts(list), Texts{"我"});

    // Not a dictionary word: the same.
    auto g = make_engine({.words = without_word, .unigrams = unigrams, .pairs = pairs});
    // The word has the same syllables as in the first case. What differs is that this engine's
    // dictionary lacks 我们, so the sentence replaces it.
    list = {word("我们", {"wo", "men"}), word("我", {"wo"})};
    EXPECT_EQ(texts(span(g, list, p, false, true)), Texts{"我们"});
    EXPECT_EQ(texts(list), Texts{"我"});
}

// With typo correction on, a corrected sentence can go to two places: behind the plain sentence in
// the returned list, or into the word list when no plain sentence is offered.
TEST(ConvertSpan, ATypoSentenceBesideAGoodPlainOne) {
    auto f = make_engine();
    // The key is the typed syllable, then the intended one. A high count makes the correction
    // cheap enough to compete.
    f.store->typos[{"hai", "hao"}] = 19;

    // Plain 他你还 is good: the corrected 他你好 comes second.
    std::vector<Candidate> list;
    auto sentences = span(f, list, path({{"ta", true}, {"ni", true}, {"hai", true}}), true, true);
    EXPECT_EQ(texts(sentences), (Texts{"他你还", "他你好"}));
    // Corrected texts are also noted in the engine, apart from the candidates themselves.
    EXPECT_EQ(*f.engine.corrected_texts.borrow(), Texts{"他你好"});

    // Plain 你还 is a dictionary word and not offered: the corrected 你好
    // goes right after the first candidate that is not English.
    f.engine.corrected_texts.borrow()->clear();
    list = {word("nihai", {}, CandidateKind::English), word("你还", {"ni", "hai"}), word("你", {"ni"})};
    // The returned list is empty although a correction was found, because this time it went into
    // the word list.
    EXPECT_TRUE(span(f, list, path({{"ni", true}, {"hai", true}}), true, true).empty());
    EXPECT_EQ(texts(list), (Texts{"nihai", "你还", "你好", "你"}));
    // A corrected text inserted among the words is of kind Chinese, not Sentence.
    EXPECT_EQ(list[2].kind, CandidateKind::Chinese);
    EXPECT_EQ(*f.engine.corrected_texts.borrow(), Texts{"你好"});
}

// ---- convert_with_spans ----

void with_spans(Fixture& f, std::vector<Candidate>& list, std::string_view typed, bool typo = true,
                std::optional<TailMatch> tail = std::nullopt, bool tail_wins = false) {
    // Starts from an empty composition, so that several calls on one engine do not add up their
    // typed text.
    f.engine.composition = {};
    type(f.engine, typed);
    // A winning tail leaves the paths of the head.
    std::string head(tail && tail_wins ? typed.substr(0, tail->head_length) : typed);
    auto parsed = veltrana::core::parser::parse_pinyin(head);
    ASSERT_TRUE(parsed.ok());
    // With a winning tail, the composition holds the whole typed text while the parsed paths cover
    // the head alone: "nihao" for "nihaohello".
    converting::convert_with_spans(f.engine, list, *parsed, typo, tail, tail_wins);
}

// The sentence goes between the English candidate and the Chinese word, and its text is also noted
// in converted_texts.
TEST(ConvertWithSpans, SentencesGoAfterTheEnglishCandidates) {
    auto f = make_engine();
    std::vector<Candidate> list{word("nihaoma", {}, CandidateKind::English), word("你好", {"ni", "hao"})};
    with_spans(f, list, "nihaoma");
    EXPECT_EQ(texts(list), (Texts{"nihaoma", "你好吗", "你好"}));
    EXPECT_EQ(*f.engine.converted_texts.borrow(), Texts{"你好吗"});
}

TEST(ConvertWithSpans, AUserWordChosenAsOftenStaysAbove) {
    auto f = make_engine();
    f.store->user_words = dictionary("你好马\tni hao ma\t1\n");
    // A tie is decided for the user word: 2 to 1 and 2 to 2 keep 你好马 first, and 1 to 2 puts the
    // sentence first.
    for (auto [word_count, sentence_count, expected] :
         {std::tuple{2u, 1u, Texts{"你好马", "你好吗"}}, {2u, 2u, Texts{"你好马", "你好吗"}},
          {1u, 2u, Texts{"你好吗", "你好马"}}}) {
        f.store->under_input[{"nihaoma", "你好马"}] = word_count;
        f.store->under_input[{"nihaoma", "你好吗"}] = sentence_count;
        // This word covers all three syllables but does not keep the sentence out, since "ma" is
        // typed in full here and is no lone initial.
        std::vector<Candidate> list{word("你好马", {"ni", "hao", "ma"})};
        with_spans(f, list, "nihaoma", false);
        EXPECT_EQ(texts(list), expected) << word_count << " " << sentence_count;
    }
}

// With no sentence and a model that generates, the first word leads what the
// conversion places; a user word behind it chosen as often still goes above.
TEST(ConvertWithSpans, AUserWordChosenAsOftenGoesAboveALeadingWord) {
    auto f = make_engine();
    f.engine.rescore_worker = RescoreWorker{};
    f.engine.rescore_can_generate = true;
    // Just 拟好 is a user word. 你好 leads as the first Chinese word of the list, and it is the one
    // whose count 拟好 has to reach.
    f.store->user_words = dictionary("拟好\tni hao\t1\n");
    // Counts of 2 to 1 and 1 to 1 lift 拟好 above 你好, while 1 to 2 leaves the order as it was. The
    // English candidate stays in front in all three cases.
    for (auto [user_count, word_count, expected] :
         {std::tuple{2u, 1u, Texts{"nihao", "拟好", "你好", "你"}}, {1u, 1u, Texts{"nihao", "拟好", "你好", "你"}},
          {1u, 2u, Texts{"nihao", "你好", "拟好", "你"}}}) {
        f.store->under_input[{"nihao", "拟好"}] = user_count;
        f.store->under_input[{"nihao", "你好"}] = word_count;
        std::vector<Candidate> list{word("nihao", {}, CandidateKind::English), word("你好", {"ni", "hao"}),
                                    word("拟好", {"ni", "hao"}), word("你", {"ni"})};
        with_spans(f, list, "nihao", false);
        EXPECT_EQ(texts(list), expected) << user_count << " " << word_count;
    }
}

TEST(ConvertWithSpans, AnExactEnglishWordAsksForOneSentence) {
    auto f = make_engine();
    std::vector<Candidate> list;
    with_spans(f, list, "womennihao", false);
    // The base line without an English word list: four syllables give three sentences.
    EXPECT_EQ(list.size(), 3u);

    auto english = veltrana::dictionary::word_list::WordList::parse_text("womennihao\twomennihao\n");
    ASSERT_TRUE(english.ok());
    // The engine is moved into the call and assigned back, so the fixture goes on with the
    // extended engine.
    f.engine = std::move(f.engine).with_english_words(std::move(*english));
    list.clear();
    with_spans(f, list, "womennihao", false);
    EXPECT_EQ(texts(list), Texts{"我们你好"});

    // With English in Chinese input switched off, the exact match no longer counts and all three
    // sentences return.
    f.engine.english_in_chinese = false;
    list.clear();
    with_spans(f, list, "womennihao", false);
    EXPECT_EQ(list.size(), 3u);
}

TEST(ConvertWithSpans, AnEnglishTailPutsTheMixedSentenceFirst) {
    auto f = make_engine();
    std::vector<Candidate> list{word("你好", {"ni", "hao"})};
    // The tail starts at offset 5, after "nihao". It ends up as the last syllable of the mixed
    // sentence, which is placed before the word.
    with_spans(f, list, "nihaohello", true, TailMatch{"hello", 5, -8.0, false}, true);
    ASSERT_EQ(texts(list), (Texts{"你好hello", "你好"}));
    EXPECT_EQ(list[0].kind, CandidateKind::Sentence);
    EXPECT_EQ(list[0].syllables, (Texts{"ni", "hao", "hello"}));

    // The whole text also reads as pinyin: its best reading comes second.
    list = {word("你好", {"ni", "hao"})};
    // The paths passed in end at "nihao", so they alone cannot give the second reading 你好吗, which
    // needs the "ma" as well.
    with_spans(f, list, "nihaoma", true, TailMatch{"ma", 5, -8.0, true}, true);
    EXPECT_EQ(texts(list), (Texts{"你好ma", "你好吗", "你好"}));

    // A tail that does not win is no tail.
    list = {word("你好", {"ni", "hao"})};
    // The same tail as before, but now it does not win: the whole text is parsed as pinyin and no
    // mixed sentence appears.
    with_spans(f, list, "nihaoma", true, TailMatch{"ma", 5, -8.0, true}, false);
    EXPECT_EQ(texts(list), (Texts{"你好吗", "你好"}));
}

// The conversion itself does not generate texts. It reads what the cache holds for the typed
// letters and otherwise leaves a request there, so a candidate can show up at a later conversion
// of the same letters.
TEST(ConvertWithSpans, GeneratedTextsComeFromTheCacheOnly) {
    auto f = make_engine();
    f.engine.rescore_worker = RescoreWorker{};
    f.engine.rescore_can_generate = true;

    // Nothing cached yet: the letters are left for the worker.
    std::vector<Candidate> list;
    with_spans(f, list, "nihaoma");
    EXPECT_EQ(texts(list), Texts{"你好吗"});
    EXPECT_EQ(f.engine.rescore_cache.borrow()->generation_request(), std::optional<std::string>("nihaoma"));

    // Latin-only texts are dropped; only the first two are read.
    f.engine.rescore_cache.borrow()->store_generated("nihaoma", {"ni hao ma!", "你好嘛", "你号码"});
    list = {word("你好", {"ni", "hao"})};
    with_spans(f, list, "nihaoma");
    EXPECT_EQ(texts(list), (Texts{"你好吗", "你好嘛", "你好"}));
    // A generated text goes behind the sentence and before the words. It comes without syllables.
    EXPECT_EQ(list[1].kind, CandidateKind::Generated);
    EXPECT_TRUE(list[1].syllables.empty());

    // A generated text already in the list is not offered again.
    list = {word("你好嘛", {"ni", "hao", "ma"})};
    with_spans(f, list, "nihaoma");
    EXPECT_EQ(texts(list), (Texts{"你好吗", "你好嘛"}));
    // The candidate that was already there stays, with its own kind, and is not turned into a
    // generated one.
    EXPECT_EQ(list[1].kind, CandidateKind::Chinese);
}

TEST(ConvertWithSpans, AGeneratedTextEqualToASentenceMovesItUp) {
    auto f = make_engine();
    f.engine.rescore_worker = RescoreWorker{};
    f.engine.rescore_can_generate = true;
    std::vector<Candidate> list;
    with_spans(f, list, "womennihao", false);
    ASSERT_EQ(list.size(), 3u);
    // The expected order is built from a real first run, so the test does not depend on which
    // sentences the search ranks second and third.
    const Texts plain = texts(list);

    // Generates the third sentence again. It must move up to second place, not appear twice, and
    // stay a Sentence.
    f.engine.rescore_cache.borrow()->store_generated("womennihao", {plain[2]});
    list.clear();
    with_spans(f, list, "womennihao", false);
    EXPECT_EQ(texts(list), (Texts{plain[0], plain[2], plain[1]}));
    EXPECT_EQ(list[1].kind, CandidateKind::Sentence);
}

// "nihao" is too short, and "ni'haoma" has the letters of "nihaoma", which does ask above, but
// with an apostrophe.
TEST(ConvertWithSpans, ShortOrUnplainTextsNeverAskForGeneration) {
    for (const char* typed : {"nihao", "ni'haoma"}) {
        // A fresh engine for each text, so a request left by one cannot be seen by the next.
        auto f = make_engine();
        f.engine.rescore_worker = RescoreWorker{};
        f.engine.rescore_can_generate = true;
        std::vector<Candidate> list;
        with_spans(f, list, typed);
        EXPECT_EQ(f.engine.rescore_cache.borrow()->generation_request(), std::nullopt) << typed;
    }
}

}  // namespace
}  // namespace converting_test

namespace converting_test {
namespace {

using veltrana::core::engine::query::PendingWords;
using veltrana::core::engine::query::PhoneticCandidate;

// Runs `step` (list, pending words; the texts it returns) on the whole list,
// then on the list with its Chinese words from each place on still pending:
// every split gives the same list and the same texts.
template <class Step>
void expect_same_with_pending(const std::vector<Candidate>& list, Step step) {
    // The step edits the list it gets, so it works on a copy. A null pending pointer means that
    // all words are already in the list.
    std::vector<Candidate> whole = list;
    const Texts whole_out = step(whole, nullptr);
    // Keys are the syllables joined by spaces, such as "ni hao". They are all made before the
    // records are set from them, since a view of an earlier key could not be relied on while the
    // vector still grows.
    std::vector<std::string> keys;
    for (const Candidate& c : list) {
        std::string key;
        for (std::string_view syllable : c.syllables) key += std::string(key.empty() ? "" : " ") + std::string(syllable);
        keys.push_back(std::move(key));
    }
    std::vector<PhoneticCandidate> records(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        records[i].hit.word = list[i].text;
        records[i].hit.key = keys[i];
    }
    // The callback below sets text and syllables but no kind, so leading candidates of another
    // kind must already be in the head.
    std::size_t first_chinese = 0;
    while (first_chinese < list.size() && list[first_chinese].kind != CandidateKind::Chinese) ++first_chinese;
    // The last round, made == list.size(), leaves nothing pending and must work too. A list of
    // three with one English word in front is split at 1, 2 and 3.
    for (std::size_t made = first_chinese; made <= list.size(); ++made) {
        std::vector<Candidate> head(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(made));
        PendingWords pending(std::span<const PhoneticCandidate>(records).subspan(made),
                             [](std::vector<Candidate>& out, std::span<const PhoneticCandidate> made_now) {
                                 for (const PhoneticCandidate& r : made_now) {
                                     Candidate& c = out.emplace_back();
                                     c.text = std::string(r.hit.word);
                                     c.syllables = veltrana::core::SyllableList::from_spaced(r.hit.key);
                                 }
                             });
        // The step runs while words are still pending, so it has to find, drop or pass them
        // through the pending object. The lists are compared after finish has made the rest.
        EXPECT_EQ(step(head, &pending), whole_out) << made;
        pending.finish(head);
        EXPECT_EQ(texts(head), texts(whole)) << made;
    }
}

// Lookups see the words still pending, less those dropped, whatever their
// length: a text no word is as long as, texts and words whose lengths are 64
// apart, a long word, a word already made.
TEST(PendingWords, LookupsSeeOnlyTheWordsStillPending) {
    // Byte lengths chosen to lie 64 apart: 134 - 70 = 64, and 70 - 6 = 64, where 6 is the length
    // of 你好 in UTF-8. No word is 64 bytes long.
    const std::string long_word(70, 'a');
    const std::string long_other(64, 'a');
    const std::string longer_other(134, 'a');
    const std::vector<std::pair<std::string, std::string>> words = {
        {"你", "ni"}, {"你好", "ni hao"}, {"拟好", "ni hao"}, {long_word, "x"}, {"你好吗", "ni hao ma"}};
    std::vector<PhoneticCandidate> records(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        records[i].hit.word = words[i].first;
        records[i].hit.key = words[i].second;
    }
    struct Case {
        std::size_t made;
        std::vector<std::size_t> dropped;
        std::string text;
        std::optional<std::size_t> found;
        std::string key;
        bool key_seen;
    };
    // Two words share the key "ni hao". Dropping the first leaves the key visible through 拟好, and
    // dropping both hides it. 你们好 is as long as 你好吗, so there the length alone must not count as a
    // match.
    const std::vector<Case> cases = {
        {0, {}, "你好", 1, "ni hao", true},
        {0, {1}, "你好", std::nullopt, "ni hao", true},
        {0, {1, 2}, "拟好", std::nullopt, "ni hao", false},
        {0, {}, "你们好", std::nullopt, "ni hao ma", true},
        {0, {4}, "你好吗", std::nullopt, "ni hao ma", false},
        {0, {}, long_other, std::nullopt, "x", true},
        {0, {}, longer_other, std::nullopt, "x", true},
        {0, {}, long_word, 3, "y", false},
        {0, {3}, long_word, std::nullopt, "x", false},
        {1, {}, "你", std::nullopt, "ni", false},
        {2, {}, "你好", std::nullopt, "ni hao", true},
        {3, {}, "拟好", std::nullopt, "ni hao", false},
    };
    for (const Case& c : cases) {
        // Sets the text alone, as nothing else of the made candidates is compared here.
        PendingWords pending(records, [](std::vector<Candidate>& out, std::span<const PhoneticCandidate> made_now) {
            for (const PhoneticCandidate& r : made_now) out.emplace_back().text = std::string(r.hit.word);
        });
        std::vector<Candidate> list;
        // Makes the first words up to the given place. From then on the lookups must no longer
        // report them.
        pending.reach(list, c.made);
        for (std::size_t d : c.dropped) pending.drop(d);
        EXPECT_EQ(pending.find_text(c.text), c.found) << c.text.substr(0, 9) << " made " << c.made;
        EXPECT_EQ(pending.any_key([&](std::string_view, std::string_view key) { return key == c.key; }), c.key_seen)
            << c.key << " made " << c.made;
        // The rest are made in order, the dropped ones left out.
        pending.finish(list);
        // The list holds the words made by reach as well as those made by finish, so together they
        // are all words less the dropped ones.
        Texts rest;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (std::find(c.dropped.begin(), c.dropped.end(), i) == c.dropped.end()) rest.push_back(words[i].first);
        }
        EXPECT_EQ(texts(list), rest) << c.text.substr(0, 9) << " made " << c.made;
    }
}

TEST(PendingWords, SentenceStepsSeeThePendingWordsAsPartOfTheList) {
    constexpr std::string_view with_word = "我\two\t1000\n们\tmen\t1000\n我们\two men\t1\n";
    constexpr std::string_view unigrams = "<s>\t100\n我\t100\n们\t100\n";
    constexpr std::string_view pairs = "<s>\t我\t100\n我\t们\t100\n";
    auto we = make_engine({.words = with_word, .unigrams = unigrams, .pairs = pairs});
    auto plain = make_engine();
    plain.store->typos[{"hai", "hao"}] = 19;
    // One-letter syllables give the shortest key that three syllables can have: "e a o" is 5
    // characters, against 9 for "ni hao ma".
    auto vowels = make_engine({.words = "呃\te\t1000\n啊\ta\t1000\n哦\to\t1000\n呃啊哦\te a o\t1\n"});
    struct Case {
        Fixture* f;
        std::vector<Candidate> list;
        SyllablePath path;
        bool typo;
    };
    const std::vector<Case> cases = {
        // A word that a sentence replaces, or that keeps it out.
        {&we, {word("我", {"wo"}), word("们", {"men"}), word("我们", {"wo", "man"})}, path({{"wo", true}, {"men", true}}), false},
        {&we, {word("我", {"wo"}), word("我们", {"wo", "men"})}, path({{"wo", true}, {"men", true}}), false},
        // A word that covers a lone trailing initial, its key as short as
        // one of as many syllables can be or not.
        {&plain, {word("你", {"ni"}), word("你好马", {"ni", "hao", "ma"})}, path({{"ni", true}, {"hao", true}, {"m", false}}), false},
        {&vowels, {word("呃", {"e"}), word("呃啊哦", {"e", "a", "o"})}, path({{"e", true}, {"a", true}, {"o", false}}), false},
        // The corrected sentence goes behind the first word.
        {&plain, {word("nihai", {}, CandidateKind::English), word("你还", {"ni", "hai"}), word("你", {"ni"})},
         path({{"ni", true}, {"hai", true}}), true},
    };
    for (const Case& c : cases) {
        // The typed path and the typo flag stay the same over all splits, so a difference can come
        // only from where the list was cut.
        expect_same_with_pending(c.list, [&](std::vector<Candidate>& list, PendingWords* pending) {
            return texts(converting::convert_span(c.f->engine, list, c.path, c.typo, true, pending));
        });
    }
    auto f = make_engine();
    // The second list already holds 你好吗, the text that the sentence search gives for "nihaoma", so
    // at some splits the equal word is still pending.
    const std::vector<Candidate> lists[] = {
        {word("nihaoma", {}, CandidateKind::English), word("你", {"ni"}), word("你好", {"ni", "hao"})},
        {word("你", {"ni"}), word("你好吗", {"ni", "hao", "ma"}), word("你好", {"ni", "hao"})},
    };
    for (const auto& list : lists) {
        expect_same_with_pending(list, [&](std::vector<Candidate>& l, PendingWords* pending) {
            // The step runs once for each split on the same engine, so the composition is cleared
            // and typed again each time.
            f.engine.composition = {};
            type(f.engine, "nihaoma");
            auto parsed = veltrana::core::parser::parse_pinyin("nihaoma");
            EXPECT_TRUE(parsed.ok());
            converting::convert_with_spans(f.engine, l, *parsed, true, std::nullopt, false, pending);
            // There are no returned texts to compare, so an empty list stands in and the check
            // rests on the finished candidate lists.
            return Texts{};
        });
    }
}

}  // namespace
}  // namespace converting_test
