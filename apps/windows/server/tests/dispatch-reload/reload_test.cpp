#include "dispatch/reload/reload.hpp"
#include "dispatch/reload/stamps.hpp"
#include "dispatch/state.hpp"

#include "../support/dispatch_rig.hpp"
#include "../support/marked_data.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace veltrana::server::dispatch {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using namespace std::chrono_literals;

std::size_t count_lines(const base::log::ScopedCapture& capture, std::string_view text) {
    const auto lines = capture.lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// A dispatch state watching a config.toml in a scratch folder, with the
// clock of the checks in the test's hands.
class ReloadRig {
public:
    explicit ReloadRig(std::string_view config_text = "", reload::GroundFiles ground = {}) {
        write_config(config_text);
        auto config = platform::config::load(config_path);
        EXPECT_TRUE(config.ok());
        rig.state.options = options::engine_options_from_config(*config);
        reload::DataLocations locations;
        locations.user_dirs = dirs;
        locations.ground = std::move(ground);
        auto created = reload::ReloadState::create(config_path, *config, dir / "resources", locations, start);
        rig.state.reload = std::move(created.state);
        rig.state.model_paths.resources = dir / "resources";
    }

    // Writes the file with a modification time of its own, later than any
    // before, so that two saves within the file system's granularity still
    // differ.
    void write_config(std::string_view text) {
        write_text(config_path, text);
        stamp(config_path);
    }
    void stamp(const fs::path& path) {
        file_time += 1s;
        fs::last_write_time(path, file_time);
    }

    // The check `seconds` after the watcher was made.
    void check_at(std::chrono::milliseconds after) { reload::check_for_changes(rig.state, start + after); }

    ScratchDir dir;
    platform::UserDirs dirs{dir / "roaming", dir / "local"};
    fs::path config_path = dir / "roaming" / "config.toml";
    fs::file_time_type file_time = fs::file_time_type::clock::now() - 1000h;
    Clock::time_point start = Clock::now();
    testing::DispatchRig rig;
};

TEST(HotReload, ChecksAtMostOnceASecondAndAppliesTheLastSave) {
    ReloadRig r("[general]\npage_size = 7\n");
    EXPECT_EQ(r.rig.state.options.page_size, 7u);
    base::log::ScopedCapture capture;
    r.write_config("[general]\npage_size = 6\n");
    r.write_config("[general]\npage_size = 5\n");

    r.check_at(999ms);
    EXPECT_EQ(r.rig.state.options.page_size, 7u) << "less than a second after the last check";
    r.check_at(1000ms);
    EXPECT_EQ(r.rig.state.options.page_size, 5u);
    EXPECT_EQ(count_lines(capture, "配置已热加载"), 1u);

    // Nothing changed since: no second application.
    r.check_at(2500ms);
    EXPECT_EQ(count_lines(capture, "配置已热加载"), 1u);
    // The check a second later counts from the last one that ran.
    r.write_config("[general]\npage_size = 4\n");
    r.check_at(3400ms);
    EXPECT_EQ(r.rig.state.options.page_size, 5u);
    r.check_at(3500ms);
    EXPECT_EQ(r.rig.state.options.page_size, 4u);
}

TEST(HotReload, ABrokenFileIsReportedOnceAndTheSettingsStay) {
    ReloadRig r("[general]\npage_size = 6\n");
    base::log::ScopedCapture capture;
    r.write_config("[general]\npage_size = = 3\n");
    r.check_at(1s);
    r.check_at(2s);
    r.check_at(3s);
    EXPECT_EQ(count_lines(capture, "配置热加载解析失败，保持原配置"), 1u);
    EXPECT_EQ(r.rig.state.options.page_size, 6u);
    EXPECT_EQ(count_lines(capture, "配置已热加载"), 0u);

    // Fixing it (a new modification time) applies it.
    r.write_config("[general]\npage_size = 3\n");
    r.check_at(4s);
    EXPECT_EQ(r.rig.state.options.page_size, 3u);
}

TEST(HotReload, ARemovedFileAppliesTheDefaultsAndANewOneItsContent) {
    ReloadRig r("[general]\npage_size = 4\n");
    const std::uint64_t defaults = options::engine_options_from_config(platform::config::Config{}).page_size;
    ASSERT_NE(defaults, 4u);
    fs::remove(r.config_path);
    r.check_at(1s);
    EXPECT_EQ(r.rig.state.options.page_size, defaults);
    EXPECT_FALSE(r.rig.state.reload.config_modified);

    r.write_config("[general]\npage_size = 8\n");
    r.check_at(2s);
    EXPECT_EQ(r.rig.state.options.page_size, 8u);
}

TEST(HotReload, WithoutAConfigurationPathNothingIsChecked) {
    ReloadRig r;
    r.rig.state.reload.config_path.reset();
    const auto before = r.rig.state.reload.last_check;
    r.check_at(5s);
    EXPECT_EQ(r.rig.state.reload.last_check, before);
}

TEST(HotReload, ExtraDictionariesAreReadOffTheWorkerLoopOncePerChange) {
    ReloadRig r;
    const fs::path imported = r.dirs.dictionary_dirs()[0];
    struct Case {
        const char* name;
        bool reloads;
    };
    const Case cases[] = {{"notes.txt", false}, {".hidden.tsv", false}, {"travel.tsv", true}, {"names.vt", true}};
    std::chrono::seconds at{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(imported / c.name, "旅行\tlv xing\t100\n");
        r.stamp(imported / c.name);
        at += 1s;
        r.check_at(at);
        EXPECT_EQ(r.rig.state.reload.dictionary_load.has_value(), c.reloads);
        // The worker loop went on at once; a later check installs the result.
        reload::finish_background_loads(r.rig.state);
        EXPECT_FALSE(r.rig.state.reload.dictionary_load);
    }
    EXPECT_EQ(r.rig.state.engine.extra_dictionaries.size(), 2u) << "a .vt without the container magic reads as text";

    // Unchanged folders: no new load.
    at += 1s;
    r.check_at(at);
    EXPECT_FALSE(r.rig.state.reload.dictionary_load);
}

TEST(HotReload, AFinishedLoadIsInstalledByTheNextCheckEvenWithinTheSecond) {
    ReloadRig r;
    write_text(r.dirs.dictionary_dirs()[1] / "downloaded.tsv", "旅行\tlv xing\t100\n");
    r.check_at(1s);
    ASSERT_TRUE(r.rig.state.reload.dictionary_load);
    r.rig.state.reload.dictionary_load->wait();
    r.check_at(1100ms);
    EXPECT_FALSE(r.rig.state.reload.dictionary_load);
    EXPECT_EQ(r.rig.state.engine.extra_dictionaries.size(), 1u);
}

// A data file shortened in place under its mapping reads as zeros: the
// extra dictionaries and tables are read again, even where no folder
// listing shows the change (the installation's are not listed at all).
TEST(HotReload, AMappingDamagedInPlaceIsReadAgain) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ReloadRig r;
    r.check_at(1s);
    EXPECT_FALSE(r.rig.state.reload.dictionary_load);

    ScratchDir elsewhere;
    const fs::path file = elsewhere / "domain.vt";
    write_text(file, std::string(3 * 65536, 'x'));
    auto mapped = base::mmap::MappedFile::open(file);
    ASSERT_TRUE(mapped.ok());
    fs::resize_file(file, 0);
    EXPECT_EQ(static_cast<const volatile char*>(mapped->text().data())[mapped->size() - 1], '\0');
    ASSERT_TRUE(mapped->view().damaged());

    r.check_at(2s);
    EXPECT_TRUE(r.rig.state.reload.dictionary_load);
    EXPECT_EQ(count_lines(capture, "数据文件在使用中被就地改写"), 1u);
    EXPECT_THAT(capture.text(), HasSubstr(file.string()));
    reload::finish_background_loads(r.rig.state);

    // Reported once: the next check reads nothing again.
    r.check_at(3s);
    EXPECT_FALSE(r.rig.state.reload.dictionary_load);
    EXPECT_EQ(count_lines(capture, "数据文件在使用中被就地改写"), 1u);
}

// The ground data follows its files: a good file is read and installed, a
// file that cannot be read is refused with a log line and the engine keeps
// what it has, and a good file again is installed again.
TEST(HotReload, GroundFilesAreReadAgainAndABrokenOneIsRefused) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
        // Names the files in the folder as the part's.
        std::function<void(reload::GroundFiles&, const fs::path&)> place;
        // The files' texts: good, broken, good again.
        std::vector<std::vector<std::string>> texts;
        // What the engine holds of the part, by which it tells them apart.
        std::function<std::size_t(const core::engine::Engine&)> held;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"main dictionary",
         {"dict.tsv"},
         [](reload::GroundFiles& g, const fs::path& folder) { g.main_dictionary = folder / "dict.tsv"; },
         {{"你好\tni hao\t10\n"}, {""}, {"你好\tni hao\t10\n世界\tshi jie\t5\n"}},
         [](const core::engine::Engine& e) { return e.main_dictionary.slot_count(); },
         {1, 1, 2}},
        {"english words",
         {"english.txt"},
         [](reload::GroundFiles& g, const fs::path& folder) { g.english_words = folder / "english.txt"; },
         {{"apple\t\t5\n"}, {""}, {"apple\t\t5\nhello\t\t12\n"}},
         [](const core::engine::Engine& e) { return e.english_words ? e.english_words->entry_count() : 0; },
         {1, 1, 2}},
        {"language models",
         {"lm-unigram.tsv", "lm-bigram.tsv"},
         [](reload::GroundFiles& g, const fs::path& folder) {
             g.bigram_model = assembly::LmSource::text(folder / "lm-unigram.tsv", folder / "lm-bigram.tsv");
         },
         {{"我\t3\n爱\t2\n北京\t1\n", "我\t爱\t2\n"}, {"我\tthree\n", "我\t爱\t2\n"},
          {"我\t3\n爱\t2\n北京\t1\n", "我\t爱\t2\n我\t北京\t1\n"}},
         [](const core::engine::Engine& e) { return e.language_model->successors("我", 5).size(); },
         {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        ScratchDir data;
        reload::GroundFiles ground;
        c.place(ground, data.path());
        ReloadRig r("", ground);
        std::chrono::seconds at{0};
        for (std::size_t step = 0; step < c.texts.size(); ++step) {
            SCOPED_TRACE(step);
            for (std::size_t f = 0; f < c.files.size(); ++f) {
                write_text(data / c.files[f], c.texts[step][f]);
                r.stamp(data / c.files[f]);
            }
            at += 1s;
            r.check_at(at);
            EXPECT_TRUE(r.rig.state.reload.ground_load);
            reload::finish_background_loads(r.rig.state);
            EXPECT_EQ(c.held(r.rig.state.engine), c.expected[step]);
            EXPECT_EQ(count_lines(capture, "主数据文件换了但读不了，继续用原来的"), step >= 1 ? 1u : 0u);
            EXPECT_EQ(count_lines(capture, "主数据文件已重新读取"), (step >= 2 ? 2u : 1u) * c.files.size());
        }
        // Unchanged files: nothing is read again.
        at += 1s;
        r.check_at(at);
        EXPECT_FALSE(r.rig.state.reload.ground_load);
    }
}

// The main dictionary's word marks stay in use for the model after either
// is read again, as after start-up.
TEST(HotReload, ReadingTheGroundDataAgainKeepsTheWordMarksInUse) {
    const auto resources_before = platform::resources::resource_folder();
    ScratchDir data;
    const server::test_support::MarkedFiles files = server::test_support::write_marked_data(data.path());
    platform::resources::set_resource_folder(data.path());
    reload::GroundFiles ground;
    ground.main_dictionary = files.dictionary;
    ground.trigram_model = files.model;
    ReloadRig r("", ground);
    std::chrono::seconds at{0};
    // Both files, then the dictionary alone, then the model alone.
    const std::vector<std::vector<fs::path>> changed = {
        {files.dictionary, files.model}, {files.dictionary}, {files.model}};
    for (const auto& step : changed) {
        SCOPED_TRACE(step.size() == 2 ? "both" : step.front().filename().string());
        for (const fs::path& file : step) r.stamp(file);
        at += 1s;
        r.check_at(at);
        reload::finish_background_loads(r.rig.state);
        const core::engine::Engine& engine = r.rig.state.engine;
        ASSERT_EQ(engine.main_dictionary.slot_count(), 2u);
        const lm::trigram::TrigramModel* model = engine.language_model ? engine.language_model->numbered() : nullptr;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(engine.main_dictionary.marked_model(), model->identity());
    }
    if (resources_before) platform::resources::set_resource_folder(*resources_before);
}

TEST(HotReload, DictionarySectionChangesReloadOnlyWhenTheSectionDiffers) {
    ReloadRig r("[dictionaries]\ndisabled = []\n");
    r.write_config("[general]\npage_size = 5\n[dictionaries]\ndisabled = []\n");
    r.check_at(1s);
    EXPECT_FALSE(r.rig.state.reload.dictionary_load);
    r.write_config("[dictionaries]\ndisabled = [\"travel\"]\n");
    r.check_at(2s);
    EXPECT_TRUE(r.rig.state.reload.dictionary_load);
    EXPECT_EQ(r.rig.state.engine.disabled_dictionaries, std::vector<std::string>{"travel"});
    EXPECT_EQ(r.rig.state.reload.dictionaries.disabled, std::vector<std::string>{"travel"});
    reload::finish_background_loads(r.rig.state);
}

TEST(HotReload, UserThemesAreFingerprintedFromMetadata) {
    ReloadRig r;
    const fs::path themes = r.dirs.custom_dir() / "themes";
    const std::size_t sent = r.rig.calls->appearances.size();
    // The options start with 0: the first check sends the appearance once.
    r.check_at(1s);
    ASSERT_EQ(r.rig.calls->appearances.size(), sent + 1);
    const std::uint64_t empty = r.rig.state.options.user_themes_fingerprint;
    EXPECT_NE(empty, 0u);
    EXPECT_EQ(r.rig.calls->appearances.back().user_themes_fingerprint, empty);

    r.check_at(2s);
    EXPECT_EQ(r.rig.calls->appearances.size(), sent + 1);

    write_text(themes / "ink" / "theme.json", "{}");
    r.check_at(3s);
    ASSERT_EQ(r.rig.calls->appearances.size(), sent + 2);
    const std::uint64_t one = r.rig.state.options.user_themes_fingerprint;
    EXPECT_NE(one, empty);

    write_text(themes / "ink" / "theme.json", "{\"name\": \"ink\"}");
    r.check_at(4s);
    EXPECT_EQ(r.rig.calls->appearances.size(), sent + 3);
    EXPECT_NE(r.rig.state.options.user_themes_fingerprint, one);

    // A touched config.toml alone sends no appearance.
    r.write_config("");
    r.check_at(5s);
    EXPECT_EQ(r.rig.calls->appearances.size(), sent + 3);
}

TEST(HotReload, CloudClientsRestartForTheirConnectionAndKeyOnly) {
    ReloadRig r("[predict]\nmodel = \"a\"\n");
    struct Case {
        const char* config;
        bool restarts;
    };
    const Case cases[] = {
        {"[predict]\nmodel = \"a\"\nlookback = 10\n", false},
        {"[predict]\nmodel = \"b\"\nlookback = 10\n", true},
        {"[predict]\nmodel = \"b\"\nlookback = 10\napi_key_env = \"OTHER_KEY\"\n", true},
        {"[predict]\nmodel = \"b\"\nlookback = 10\napi_key_env = \"OTHER_KEY\"\napi_key = \"sk-new\"\n", true},
        {"[predict]\nmodel = \"b\"\nlookback = 20\napi_key_env = \"OTHER_KEY\"\napi_key = \"sk-new\"\n", false},
    };
    std::chrono::seconds at{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        base::log::ScopedCapture capture;
        const auto* before = r.rig.state.engine.predictor.get();
        r.write_config(c.config);
        at += 1s;
        r.check_at(at);
        EXPECT_EQ(count_lines(capture, "云联想未开启"), c.restarts ? 1u : 0u);
        EXPECT_EQ(r.rig.state.engine.predictor.get() != before, c.restarts);
        EXPECT_THAT(capture.text(), Not(HasSubstr("sk-new")));
    }
}

TEST(HotReload, ModeSwitchChangesResetTheRememberedModes) {
    ReloadRig r("[general]\nremember_mode_per_app = true\n");
    DispatchState& s = r.rig.state;
    s.english = true;
    s.app_modes["winword.exe"] = AppMode{true, false};
    s.sessions[1].english = true;
    s.sessions[1].vietnamese = false;

    r.write_config("[general]\nremember_mode_per_app = true\npage_size = 5\n");
    r.check_at(1s);
    EXPECT_EQ(s.app_modes.size(), 1u) << "an unrelated change keeps them";

    r.write_config("[general]\nremember_mode_per_app = false\n");
    r.check_at(2s);
    EXPECT_TRUE(s.app_modes.empty());
    EXPECT_FALSE(s.english);
    EXPECT_FALSE(s.sessions[1].english);
    EXPECT_FALSE(s.sessions[1].vietnamese);
}

TEST(HotReload, SwitchingTheModelOnWithoutFilesStartsNoLoad) {
    ReloadRig r;
    base::log::ScopedCapture capture;
    r.write_config("[model]\nenabled = true\n");
    r.check_at(1s);
    EXPECT_FALSE(r.rig.state.model_load);
    EXPECT_TRUE(r.rig.state.model_settings.enabled);
    const auto lines = capture.lines();
    const auto missing = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("选了珀岩·栖纹但没下载，不用模型") != std::string::npos; });
    const auto nothing = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("没有本地模型文件，不重排") != std::string::npos; });
    ASSERT_NE(missing, lines.end());
    ASSERT_NE(nothing, lines.end());
    EXPECT_LT(missing, nothing);
}

TEST(HotReload, SwitchingTheModelOffUninstallsItAtOnce) {
    ReloadRig r("[model]\nenabled = true\n");
    DispatchState& s = r.rig.state;
    s.model_settings.enabled = true;
    s.engine.set_rescoring_model(std::make_unique<core::engine::SentenceScorer>());
    ASSERT_TRUE(s.engine.rescore_worker);
    s.trigger_at = Clock::now();
    s.requests_sent_at = Clock::now();

    r.write_config("[model]\nenabled = true\ntavun_tier = \"accurate\"\n");
    r.check_at(1s);
    EXPECT_TRUE(s.engine.rescore_worker) << "the tier alone keeps the model";
    EXPECT_EQ(s.engine.choice_tier, 2u);

    r.write_config("[model]\nenabled = false\n");
    r.check_at(2s);
    EXPECT_FALSE(s.engine.rescore_worker);
    EXPECT_FALSE(s.trigger_at);
    EXPECT_FALSE(s.requests_sent_at);
}

TEST(HotReload, EngineSettingsFollowTheFile) {
    ReloadRig r;
    r.write_config(
        "[general]\npair_punctuation = false\nenglish_pair_punctuation = true\nemoji = 0\n"
        "[model]\ncontext_memory_seconds = 0\n");
    r.check_at(1s);
    const auto& e = r.rig.state.engine;
    EXPECT_FALSE(e.pair_punctuation);
    EXPECT_TRUE(e.english_pair_punctuation);
    EXPECT_EQ(e.emoji_count, 0u);
    EXPECT_FALSE(e.history.expiry()) << "0 keeps the context for ever";

    r.write_config("[model]\ncontext_memory_seconds = 9223372036854775807\n");
    r.check_at(2s);
    ASSERT_TRUE(e.history.expiry());
    EXPECT_GT(*e.history.expiry(), std::chrono::hours(24 * 365));
}

TEST(ReloadStamps, FoldersThatCannotBeListedGiveEmptyLists) {
    ScratchDir dir;
    reload::DataLocations none;
    EXPECT_TRUE(reload::state::dictionary_stamps(none).empty());
    EXPECT_TRUE(reload::state::glossary_stamps(none).empty());
    EXPECT_TRUE(reload::state::code_table_stamps(none).empty());
    EXPECT_TRUE(reload::state::code_dict_stamps(none).empty());

    reload::DataLocations some;
    some.user_dirs = platform::UserDirs{dir / "roaming", dir / "local"};
    EXPECT_TRUE(reload::state::dictionary_stamps(some).empty());
    write_text(some.user_dirs->dictionary_dirs()[1] / "b.tsv", "x\tx\t1\n");
    write_text(some.user_dirs->dictionary_dirs()[0] / "a.tsv", "x\tx\t1\n");
    write_text(some.user_dirs->downloads_dir() / "glossaries" / "glossary-en.tsv", "x\tx\n");
    write_text(some.user_dirs->custom_dir() / "code_dicts" / "mine.tsv", "wubi86\n");
    const auto dictionaries = reload::state::dictionary_stamps(some);
    ASSERT_EQ(dictionaries.size(), 2u);
    EXPECT_EQ(dictionaries[0].path.filename(), "a.tsv") << "imported before downloaded";
    EXPECT_EQ(reload::state::glossary_stamps(some).size(), 1u);
    EXPECT_EQ(reload::state::code_dict_stamps(some).size(), 1u);

    // A missing theme folder hashes nothing, like an empty one.
    fs::create_directories(dir / "empty");
    EXPECT_EQ(reload::state::user_themes_fingerprint(dir / "missing"),
              reload::state::user_themes_fingerprint(dir / "empty"));
}

TEST(ReloadStamps, TheWatcherStartsFromWhatStartUpApplied) {
    ScratchDir dir;
    write_text(dir / "config.toml", "[general]\nlearning_language = \"off\"\n[aux_code]\nscheme = \"x\"\n");
    auto config = platform::config::load(dir / "config.toml");
    ASSERT_TRUE(config.ok());
    reload::DataLocations locations;
    locations.user_dirs = platform::UserDirs{dir / "roaming", dir / "local"};
    auto created = reload::ReloadState::create(dir / "config.toml", *config, dir.path(), locations);
    EXPECT_FALSE(created.learning_language);
    EXPECT_TRUE(created.state.config_modified);
    EXPECT_EQ(created.state.aux_code.scheme, "x");
    EXPECT_TRUE(created.state.update_checker);

    auto without = reload::ReloadState::create(std::nullopt, platform::config::Config{}, dir.path(), {});
    EXPECT_EQ(without.learning_language, core::Language::English);
    EXPECT_FALSE(without.state.config_modified);
    EXPECT_FALSE(without.state.update_checker);
}

}  // namespace
}  // namespace veltrana::server::dispatch
