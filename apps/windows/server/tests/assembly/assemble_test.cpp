/*
 * Checks how the server finds its data files and builds an engine from them. The lookups run
 * first, on scratch folders of mostly empty files: paths, glossary, and then find_inputs, which
 * joins them with the configuration, environment and user folders. The Assemble tests fill an
 * AssemblyInputs by hand and pass it to assemble_learning_data or assemble_with_fallback, then
 * read the engine and the captured log lines. A broken optional file has to leave a working engine
 * and a log line, while a broken dictionary is an error. The resource folder is shared by the
 * whole process, so the tests that change it put it back.
 */
#include "assembly/assemble.hpp"
#include "assembly/glossary.hpp"
#include "assembly/inputs.hpp"
#include "assembly/paths.hpp"
#include "assembly/supplement.hpp"

#include "../support/marked_data.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace veltrana::server::assembly {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScratchDir;
using testing::ScopedEnv;
using testing::write_text;

// Each row is a word, its reading and a number, parted by tabs. Tests below count on exactly two
// rows, as slot_count() 2 and "entries=2", so a row added here changes those numbers too.
constexpr std::string_view sample = "中文\tzhong wen\t100\n你好\tni hao\t50\n";

// A resource folder holding the sample dictionary and nothing else.
void make_sample(const fs::path& resources) { write_text(resources / "assets" / "sample" / "dict.tsv", sample); }

// The environment variables the lookups read, cleared for the test.
struct CleanEnv {
    ScopedEnv env;
    // Without this, a variable set in the shell that runs the tests would take the place of the
    // paths the Inputs tests expect. It has to happen before the first find_inputs call.
    CleanEnv() { env.set("VELTRANA_DICT", std::nullopt).set("VELTRANA_GLOSSARY", std::nullopt); }
};

TEST(Paths, FilesAndFoldersAreToldApart) {
    ScratchDir dir;
    // A folder bearing the file's name: a lookup that asked only whether the path exists would
    // return it and fail later, on opening.
    fs::create_directories(dir / "data" / "generated" / "dict.vt");
    write_text(dir / "data" / "generated" / "english.vt", "x");
    EXPECT_FALSE(generated_file(dir.path(), "dict.vt"));
    EXPECT_EQ(generated_file(dir.path(), "english.vt"), dir / "data" / "generated" / "english.vt");
    EXPECT_FALSE(schemes_folder(dir.path()));
    fs::create_directories(dir / "data" / "generated" / "schemes");
    EXPECT_EQ(schemes_folder(dir.path()), dir / "data" / "generated" / "schemes");

    EXPECT_TRUE(emoji_list_paths(dir.path()).empty());
    // An empty file is enough here, since the path lookups go by presence and leave the content to
    // whoever loads it.
    write_text(dir / "assets" / "emoji" / "emoji-en.tsv", "");
    EXPECT_EQ(emoji_list_paths(dir.path()), std::vector<fs::path>{dir / "assets" / "emoji" / "emoji-en.tsv"});
    write_text(dir / "assets" / "emoji" / "emoji-zh.tsv", "");
    // The Chinese list is written second yet comes first, so the order is neither that of creation
    // nor that of the alphabet, in which "emoji-en" precedes "emoji-zh".
    EXPECT_EQ(emoji_list_paths(dir.path()).front(), dir / "assets" / "emoji" / "emoji-zh.tsv");
}

TEST(Paths, LanguageModelSource) {
    ScratchDir dir;
    EXPECT_EQ(lm_source(dir.path()), LmSource::none());
    // The text form needs both files: with the unigram list alone the source stays none, and only
    // the bigram list beside it turns it into text.
    write_text(dir / "lm-unigram.tsv", "");
    EXPECT_EQ(lm_source(dir.path()), LmSource::none());
    write_text(dir / "lm-bigram.tsv", "");
    EXPECT_EQ(lm_source(dir.path()), LmSource::text(dir / "lm-unigram.tsv", dir / "lm-bigram.tsv"));
    // All three files exist from here on, so this shows that the container is preferred to a
    // complete pair of text files.
    write_text(dir / "lm.vt", "");
    EXPECT_EQ(lm_source(dir.path()), LmSource::container(dir / "lm.vt"));
}

TEST(Glossary, LearningLanguageSpellings) {
    struct Case {
        std::string text;
        std::optional<Language> expected;
    };
    // Case and surrounding blanks do not matter, and short codes work as well as names. Only "off"
    // gives no language; an unknown code such as "fr" becomes English, so a misspelt setting does
    // not switch the feature off.
    const Case cases[] = {{"OFF", std::nullopt},       {" Japanese ", Language::Japanese}, {"jp", Language::Japanese},
                          {"fr", Language::English},   {"zh-CN", Language::Chinese},       {"de", Language::German}};
    for (const Case& c : cases) {
        platform::config::GeneralConfig general;
        general.learning_language = c.text;
        EXPECT_EQ(learning_language(general), c.expected) << c.text;
    }
    // The capture starts after the loop, which has already looked up "fr" once. The text found
    // below therefore comes from the second lookup, so the warning may not be limited to once per
    // process.
    base::log::ScopedCapture capture;
    platform::config::GeneralConfig general;
    general.learning_language = "fr";
    (void)learning_language(general);
    EXPECT_THAT(capture.text(), HasSubstr("不认识的学习语言，按英文 code=fr"));
}

TEST(Glossary, DownloadsComeBeforeTheInstallation) {
    ScratchDir dir;
    const fs::path resources = dir / "res";
    const fs::path downloads = dir / "downloads";
    const fs::path bundled = resources / "data" / "generated";
    // Files are only added from here on, so each new one has to win over all those before it: the
    // bundled text, then the bundled container, then the downloaded container.
    write_text(bundled / "glossary-ja.tsv", "");
    EXPECT_EQ(find_glossary(resources, downloads, Language::Japanese), bundled / "glossary-ja.tsv");
    write_text(bundled / "glossary-ja.vt", "");
    EXPECT_EQ(find_glossary(resources, downloads, Language::Japanese), bundled / "glossary-ja.vt");
    write_text(downloads / "glossaries" / "glossary-ja.vt", "");
    EXPECT_EQ(find_glossary(resources, downloads, Language::Japanese), downloads / "glossaries" / "glossary-ja.vt");

    base::log::ScopedCapture capture;
    // Chinese without a glossary is no cause for a message, unlike German below. The order
    // matters: the capture keeps adding lines, so the check for silence has to come before the
    // German lookup.
    EXPECT_FALSE(find_glossary(resources, downloads, Language::Chinese));
    EXPECT_THAT(capture.lines(), Not(Contains(HasSubstr("no glossary found"))));
    EXPECT_FALSE(find_glossary(resources, downloads, Language::German));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("no glossary found for the learning language language=de")));
}

TEST(Inputs, DictionaryChoice) {
    CleanEnv clean;
    ScratchDir dir;
    const platform::config::Config config;
    // Neither the variable nor a generated file: the sample; a folder named
    // dict.vt does not count.
    fs::create_directories(dir / "data" / "generated" / "dict.vt");
    EXPECT_EQ(find_inputs(dir.path(), std::nullopt, config).dictionary_path, sample_dictionary(dir.path()));
    // The folder has to go first, because a file cannot be written where a folder of the same name
    // stands.
    fs::remove(dir / "data" / "generated" / "dict.vt");
    write_text(dir / "data" / "generated" / "dict.vt", "");
    EXPECT_EQ(find_inputs(dir.path(), std::nullopt, config).dictionary_path, dir / "data" / "generated" / "dict.vt");
    clean.env.set("VELTRANA_DICT", (dir / "missing.vt").string());
    // The variable wins over the generated file, which still exists, and its path is passed on
    // although nothing is there. A wrong path thus shows up when the dictionary is loaded instead
    // of being quietly replaced.
    EXPECT_EQ(find_inputs(dir.path(), std::nullopt, config).dictionary_path, dir / "missing.vt");
}

TEST(Inputs, LearningGlossaryNeedsALanguageAndAFile) {
    CleanEnv clean;
    ScratchDir dir;
    write_text(dir / "data" / "generated" / "glossary-en.tsv", "");
    platform::config::Config config;
    // The configuration is untouched here, so this also pins the default learning language: it
    // leads to the English glossary.
    EXPECT_EQ(find_inputs(dir.path(), std::nullopt, config).inputs.learning_glossary,
              dir / "data" / "generated" / "glossary-en.tsv");
    clean.env.set("VELTRANA_GLOSSARY", (dir / "missing.tsv").string());
    // Unlike VELTRANA_DICT, a missing file named by this variable gives no glossary at all. It
    // does not fall back to glossary-en.tsv either, though that file is still in place.
    EXPECT_FALSE(find_inputs(dir.path(), std::nullopt, config).inputs.learning_glossary);
    write_text(dir / "mine.tsv", "");
    clean.env.set("VELTRANA_GLOSSARY", (dir / "mine.tsv").string());
    // The variable now names a file that exists, so the language setting alone is what leaves the
    // glossary out.
    config.general.learning_language = "off";
    EXPECT_FALSE(find_inputs(dir.path(), std::nullopt, config).inputs.learning_glossary);
}

TEST(Inputs, UserFoldersAreCreatedAndGiveTheTrigramModel) {
    CleanEnv clean;
    ScratchDir dir;
    const platform::UserDirs dirs{dir / "roaming", dir / "local"};
    const platform::config::Config config;
    auto found = find_inputs(dir / "res", dirs, config);
    // Nothing in the test made this folder: find_inputs creates the user's folders as a side
    // effect of the lookup.
    EXPECT_TRUE(is_folder(dirs.learning_dir()));
    EXPECT_FALSE(found.inputs.trigram);

    // The installation's model caches its words in the user's cache folder.
    write_text(dir / "res" / "data" / "generated" / "tavun-ngram" / "zh.ngram", "");
    found = find_inputs(dir / "res", dirs, config);
    ASSERT_TRUE(found.inputs.trigram);
    EXPECT_EQ(found.inputs.trigram->cache, dirs.cache_dir() / "tavun-ngram" / "zh.words.vt");

    // A downloaded model wins and keeps its cache beside it.
    write_text(dirs.models_dir() / "tavun-ngram" / "zh.ngram", "");
    // The installation's model is still there, so both are present and the choice between them is
    // really tested.
    found = find_inputs(dir / "res", dirs, config);
    ASSERT_TRUE(found.inputs.trigram);
    EXPECT_EQ(found.inputs.trigram->model, dirs.models_dir() / "tavun-ngram" / "zh.ngram");
    EXPECT_EQ(found.inputs.trigram->cache, dirs.models_dir() / "tavun-ngram" / "zh.words.vt");
}

TEST(Assemble, TextDictionaryWithoutUserFolders) {
    ScratchDir dir;
    make_sample(dir.path());
    AssemblyInputs in;
    in.dictionary_path = sample_dictionary(dir.path());
    auto engine = assemble_learning_data(in);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->main_dictionary.slot_count(), 2u);
    // The built-in tables are installed even without a table file.
    EXPECT_NE(engine->symbol_table, nullptr);
}

TEST(Assemble, BrokenOptionalFilesAreLoggedAndLeftOut) {
    ScratchDir dir;
    make_sample(dir.path());
    // The broken files do exist, so each one fails while it is being loaded and not because it is
    // missing.
    write_text(dir / "english.vt", "VELTRANA this is not a container");
    write_text(dir / "bad-emoji.tsv", "only-a-name\n");
    write_text(dir / "emoji.tsv", "笑\t😄\n");
    write_text(dir / "lm.vt", "VELTRANA broken");
    AssemblyInputs in;
    in.dictionary_path = sample_dictionary(dir.path());
    in.english_words = dir / "english.vt";
    // The bad table stands before the good one on purpose: "emoji table loaded" can then only
    // appear if assembly went on after the failure.
    in.emoji_tables = {dir / "bad-emoji.tsv", dir / "emoji.tsv"};
    in.language_model = LmSource::container(dir / "lm.vt");
    base::log::ScopedCapture capture;
    auto engine = assemble_learning_data(in);
    ASSERT_TRUE(engine);
    EXPECT_FALSE(engine->english_words);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("english word list failed to load")));
    // The row "only-a-name" has no tab and so no second field. The message has to give the line
    // number, which is what lets a user find the bad row.
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("emoji 表加载失败，跳过 error=emoji table line 1: malformed entry")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("emoji table loaded")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("language model failed to load")));
}

TEST(Assemble, OptionalTablesAreCheckedWhenFirstUsed) {
    ScratchDir dir;
    make_sample(dir.path());
    write_text(dir / "codes" / "stroke.vt", "VELTRANA this is not a container");
    write_text(dir / "english-ipa.vt", "VELTRANA this is not a container either");
    AssemblyInputs in;
    in.dictionary_path = sample_dictionary(dir.path());
    // A folder is given here, not a file. The table's id comes from the file name, so stroke.vt is
    // reported below as id=stroke.
    in.generated_codes = dir / "codes";
    in.english_pronunciations = dir / "english-ipa.vt";
    base::log::ScopedCapture capture;
    auto engine = assemble_learning_data(in);
    ASSERT_TRUE(engine);
    // Plain pinyin needs neither table: assembly leaves both unread.
    EXPECT_THAT(capture.lines(), Not(Contains(HasSubstr("辅码码表读不了"))));
    // The pending members hold what is still to be opened. They have to be set even though both
    // files are broken, since nothing has read them yet.
    EXPECT_TRUE(engine->pending_aux_tables);
    EXPECT_TRUE(engine->pending_pronunciations);
    // The first use checks the file as assembly did and says what is wrong.
    EXPECT_TRUE(engine->aux_tables().empty());
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("辅码码表读不了，辅码不生效 id=stroke")));
    // The flag is turned on before the list is asked for, so the null below comes from the broken
    // file and not from a display that is switched off.
    engine->show_english_pronunciation = true;
    EXPECT_EQ(engine->pronunciation_list(), nullptr);
    // A failed load clears the pending entry just as a good one would, so it does not mean that
    // the list was opened.
    EXPECT_FALSE(engine->pending_pronunciations);
}

TEST(Assemble, ShippedOptionalTablesOpenOnFirstUse) {
    const fs::path generated = fs::path(VELTRANA_SOURCE_DIR) / "data" / "generated";
    // Both files are needed, because the checks below read the code table and the pronunciations.
    // A checkout without generated data skips the test instead of failing it.
    if (!fs::exists(generated / "codes" / "stroke.vt") || !fs::exists(generated / "english-ipa.vt")) {
        GTEST_SKIP() << "no generated data";
    }
    ScratchDir dir;
    make_sample(dir.path());
    AssemblyInputs in;
    in.dictionary_path = sample_dictionary(dir.path());
    in.generated_codes = generated / "codes";
    in.english_pronunciations = generated / "english-ipa.vt";
    auto engine = assemble_learning_data(in);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->aux_tables().size(), 1u);
    // Only a lower bound, so that the shipped data can grow or shrink a little without breaking
    // the test.
    EXPECT_GT(engine->aux_tables().front()->len(), 1000u);
    ASSERT_NE(engine->pronunciation_list(), nullptr);
    EXPECT_GT(engine->pronunciation_list()->entry_count(), 1000u);
}

TEST(Assemble, UserRecordsAndInputLog) {
    ScratchDir dir;
    make_sample(dir.path());
    const platform::UserDirs dirs{dir / "roaming", dir / "local"};
    dirs.ensure_created();
    write_text(dirs.learning_dir() / "user.tsv", "中文\t3\n");
    AssemblyInputs in;
    in.dictionary_path = sample_dictionary(dir.path());
    in.user_dirs = dirs;
    in.input_log = false;
    base::log::ScopedCapture capture;
    auto engine = assemble_learning_data(in);
    ASSERT_TRUE(engine);
    // The two entries are the rows of the sample dictionary, and the one learned word is the
    // single row of user.tsv.
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("dictionary and learning data loaded entries=2 learned=1")));
    EXPECT_THAT(capture.lines(), Not(Contains(HasSubstr("input log enabled"))));
    // With input_log off, neither the message nor the file may appear, even though user folders
    // are given and a log could be written there.
    EXPECT_FALSE(fs::exists(dirs.input_log_path()));
    // This checks that the record was taken up for the word, not that the count equals the 3 in
    // the file.
    EXPECT_GT(engine->user_data->use_count("中文"), 0u);
}

TEST(Assemble, FallsBackToTheSampleOnce) {
    ScratchDir dir;
    make_sample(dir.path());
    AssemblyInputs in;
    in.dictionary_path = dir / "missing.vt";
    base::log::ScopedCapture capture;
    auto engine = assemble_with_fallback(in, dir.path());
    ASSERT_TRUE(engine);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("正式词库装配失败，回落样例词库 error=load dictionary: ")));
    EXPECT_THAT(capture.text(), HasSubstr("dict=" + (dir / "missing.vt").string()));

    // The old lines are dropped so that the checks below see only what the second attempt logs.
    capture.clear();
    // With the sample gone too, nothing is left to fall back to, and the caller gets the error
    // instead of an engine.
    fs::remove(sample_dictionary(dir.path()));
    auto none = assemble_with_fallback(in, dir.path());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), LoadError::Kind::Dictionary);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("sample dictionary failed to assemble too")));
}

TEST(Assemble, SupplementCacheIsStampedWithItsSources) {
    ScratchDir dir;
    write_text(dir / "a", "12345");
    write_text(dir / "b", "");
    const std::string stamp = supplement_fingerprint(dir / "a", dir / "b");
    // Each part starts with the file's size in bytes: "12345" gives "5-" and the empty file "0-".
    // What follows the dash is left unchecked for files that exist.
    EXPECT_TRUE(stamp.starts_with("v1/5-"));
    EXPECT_NE(stamp.find("/0-"), std::string::npos);
    // Missing files give zeros and no error, so a stamp can be made before the sources are there.
    EXPECT_EQ(supplement_fingerprint(dir / "x", dir / "y"), "v1/0-0/0-0");
}

// The data build's note spares the supplement's check only for the model
// and dictionary it names, as the manifest lists them and the note itself.
TEST(Assemble, SupplementNoteSparesOnlyTheFilesItNames) {
    namespace manifest = platform::data_manifest;
    struct Case {
        const char* name;
        // What changes once the data build wrote the note.
        void (*change)(const fs::path& generated);
        // Whether the manifest is made after the change, and lists the
        // dictionary.
        bool manifest_after;
        // "stale note" and "user's dictionary" make the same change to the dictionary; only this
        // field tells them apart. Left out of the manifest, the dictionary has nothing to confirm
        // it, whatever the note says.
        bool dictionary_listed;
        // True where assembly may trust the note and skip comparing the model's words with the
        // dictionary.
        bool spared;
    } cases[] = {
        {"as built", [](const fs::path&) {}, false, true, true},
        {"stale note", [](const fs::path& g) { write_text(g / "dict.tsv", "中文\tzhong wen\t90\n"); }, true, true, false},
        {"user's dictionary", [](const fs::path& g) { write_text(g / "dict.tsv", "中文\tzhong wen\t90\n"); }, true, false,
         false},
        {"edited note", [](const fs::path& g) { write_text(g / "zh.listed.tsv", "# edited\n"); }, false, true, false},
        {"no note", [](const fs::path& g) { fs::remove(g / "zh.listed.tsv"); }, true, true, false},
    };
    // The loop points the whole process at scratch folders, so the earlier folder is kept here and
    // set again after the last case.
    const auto resources_before = platform::resources::resource_folder();
    for (const Case& c : cases) {
        ScratchDir dir;
        const fs::path generated = dir / "data" / "generated";
        write_text(generated / "dict.tsv", sample);
        // A word the dictionary lacks: once checked, the model adds it or
        // says why not.
        lm::trigram::NgramBuilder builder;
        ASSERT_TRUE(builder.add_unigram("中文", -2.0));
        ASSERT_TRUE(builder.add_unigram("世界", -3.0));
        ASSERT_TRUE(lm::trigram::write_ngram(generated / "zh.ngram", builder.build()).ok());
        // The order counts: the note is made from entry 0 as the model and entry 1 as the
        // dictionary.
        const fs::path named[] = {generated / "zh.ngram", generated / "dict.tsv"};
        auto entries = manifest::compute(dir.path(), named);
        ASSERT_TRUE(entries) << entries.error();
        // Written before the case's change, so the note describes the files as they were built.
        write_text(generated / "zh.listed.tsv", supplement::listed_note_text((*entries)[0], (*entries)[1]));
        auto write_manifest = [&] {
            std::vector<fs::path> listed = {generated / "zh.ngram"};
            if (c.dictionary_listed) listed.push_back(generated / "dict.tsv");
            // Asked at the time of the call, since the "no note" case has removed the file before
            // its manifest is made.
            if (fs::exists(generated / "zh.listed.tsv")) listed.push_back(generated / "zh.listed.tsv");
            auto all = manifest::compute(dir.path(), listed);
            ASSERT_TRUE(all) << all.error();
            write_text(dir / fs::path(manifest::manifest_path), manifest::format(*all));
        };
        // For "edited note" the manifest has to come before the edit: it then describes the old
        // note, and the new text no longer matches. Made afterwards, it would list the edited note
        // as genuine.
        if (!c.manifest_after) write_manifest();
        c.change(generated);
        if (c.manifest_after) write_manifest();
        // The inputs below name no manifest, so the resource folder has to be set before assembly
        // for this case's manifest to be found.
        platform::resources::set_resource_folder(dir.path());

        AssemblyInputs in;
        in.dictionary_path = generated / "dict.tsv";
        in.trigram = TrigramFiles{generated / "zh.ngram", dir / "cache" / "zh.words.vt"};
        base::log::ScopedCapture capture;
        auto engine = assemble_learning_data(in);
        ASSERT_TRUE(engine) << c.name << ": " << engine.error().to_string();
        // The cache file is the trace of the check: a full check writes it, and a spared one
        // leaves it absent. Each case has its own scratch folder, so no earlier cache can be
        // mistaken for it.
        EXPECT_EQ(fs::exists(in.trigram->cache), !c.spared) << c.name;
        // Both outcomes add no words, so the message tells them apart. When checked, the model
        // shares only 中文 with the dictionary, an overlap of one word, which is too small to add
        // 世界.
        EXPECT_THAT(capture.lines(), Contains(HasSubstr(c.spared ? "词表里的词词库都有，不补词" : "词表与主词库重合太少，不补词")))
            << c.name;
    }
    if (resources_before) platform::resources::set_resource_folder(*resources_before);
}

// The main dictionary's word marks are used only with the model file they
// name, and only when the manifest lists that file: never with another
// model, nor with a model of the user's that nobody vouches for.
TEST(Assemble, WordMarksServeOnlyTheListedModelTheyName) {
    // Each case after the first changes one field of MarkedData and leaves the others at their
    // defaults, so a failure points at a single condition.
    struct Case {
        const char* name;
        server::test_support::MarkedData data;
        bool in_use;
    } cases[] = {
        {"as built", {}, true},
        {"another model", {.other_model = true}, false},
        {"model not listed", {.model_listed = false}, false},
        {"no marks", {.marked = false}, false},
    };
    const auto resources_before = platform::resources::resource_folder();
    for (const Case& c : cases) {
        ScratchDir dir;
        const server::test_support::MarkedFiles files = server::test_support::write_marked_data(dir.path(), c.data);
        platform::resources::set_resource_folder(dir.path());

        AssemblyInputs in;
        in.dictionary_path = files.dictionary;
        in.trigram = TrigramFiles{files.model, dir / "cache" / "zh.words.vt"};
        auto engine = assemble_learning_data(in);
        ASSERT_TRUE(engine) << c.name << ": " << engine.error().to_string();
        // Checked first because a model that failed to load would also leave the marks unused, and
        // the cases expecting 0 would then pass for the wrong reason.
        const lm::trigram::TrigramModel* model = engine->language_model->numbered();
        ASSERT_NE(model, nullptr) << c.name;
        // Marks in use are reported as the identity of the model they belong to, and 0 means that
        // none are in use.
        EXPECT_EQ(engine->main_dictionary.marked_model(), c.in_use ? model->identity() : 0) << c.name;
    }
    if (resources_before) platform::resources::set_resource_folder(*resources_before);
}

}  // namespace
}  // namespace veltrana::server::assembly
