// The real veltrana-server beside missing, emptied, garbled, blocking and
// endless data files: it finds its data where its resource folder says,
// starts, answers every key, says in its log what it refused, and still
// types nihao.

#include "../support/server_process.hpp"

#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/virtual_keys.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace veltrana::server {
namespace {

namespace fs = std::filesystem;
namespace protocol = platform::pipe::protocol;
namespace vk = platform::vk;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace test_support;

// The built-in tables, relative to the resource folder: those read at
// start-up and those read on first use.
const std::vector<std::string> table_files = {
    "data/generated/dicts/builtin-emoji.tsv",  "data/generated/dicts/builtin-symbols.tsv",
    "data/generated/dicts/builtin-kaomoji.tsv", "data/generated/dicts/symbol-pinyin.tsv",
    "data/generated/dicts/panel-catalog.tsv",  "data/generated/dicts/panel-keywords.tsv",
    "assets/emoji/emoji-zh.tsv",               "assets/emoji/emoji-en.tsv",
    "data/generated/chaizi.tsv",               "data/generated/chaizi-strokes.tsv",
    "data/generated/chaizi-aliases.tsv",       "data/generated/tones.tsv",
    "data/generated/wubi-roots.tsv",
};

// The installation's own data, which the data build made.
fs::path built(const std::string& relative) { return fs::path(VELTRANA_SOURCE_DIR) / relative; }

bool have_built_data() {
    for (const std::string& file : table_files) {
        if (!fs::is_regular_file(built(file))) return false;
    }
    return fs::is_regular_file(built("data/generated/tavun-ngram/zh.ngram")) &&
           fs::is_regular_file(built("data/generated/dicts/idioms.vt"));
}

void install(const Home& home, const std::string& relative) {
    const fs::path target = home.resources / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(built(relative), target, fs::copy_options::overwrite_existing);
}

// A copy of the program in a folder of its own, as a user who moved it
// would have it: nothing beside it is an installation, so whatever it reads
// comes from the resource folder it is given.
fs::path copied_program(const Home& home) {
    const fs::path program = home.dir / "bin" / "veltrana-server";
    fs::create_directories(program.parent_path());
    fs::copy_file(VELTRANA_SERVER_BIN, program);
    return program;
}

// The bytes with every 97th one flipped, then lines no table should hold.
std::string garbled(std::string text) {
    for (std::size_t i = 13; i < text.size(); i += 97) text[i] = static_cast<char>(text[i] ^ 0x5A);
    text += "\n\t\t\t\n\xFF\xFE\t\xC0\x80\n";
    text += std::string("\0\0\t\0\n", 5);
    text += "符号\t\t\n表情\t常用\n\t常用\t☃\n字\ta b c\t'\t\n好\thao9 x\n";
    text += std::string(70000, 'a') + "\t" + std::string(70000, '\t') + "\n";
    text += "99999999999999999999999\t-1\t1e999\r\r\n";
    return text;
}

enum class Damage { Absent, Empty, Garbled };

std::string_view damage_name(Damage d) {
    switch (d) {
        case Damage::Absent: return "absent";
        case Damage::Empty: return "empty";
        case Damage::Garbled: return "garbled";
    }
    return "";
}

void damage(const Home& home, const std::string& relative, Damage d) {
    const fs::path target = home.resources / relative;
    switch (d) {
        case Damage::Absent: fs::remove(target); break;
        case Damage::Empty: testing::write_text(target, ""); break;
        case Damage::Garbled: testing::write_text(target, garbled(testing::read_text(built(relative)))); break;
    }
}

void indicator(Client& client, protocol::IndicatorCommand command) {
    ASSERT_TRUE(client.send(protocol::ClientMessage{protocol::Indicator{1, command}}));
    // Indicators get no reply: a poll after it shows it was handled.
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object());
}

// Session 1, whose mode the text service has told (the indicator commands
// act on that session).
void open_session(Client& client) {
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    // No reply to that one either.
    ASSERT_TRUE(client.send(protocol::ClientMessage{protocol::ModeChanged{1, false, false}}));
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object());
}

void keys(Client& client, std::u32string_view text) {
    for (char32_t c : text) ASSERT_TRUE(variant(client.key(1, c), "KeyResult").is_object()) << static_cast<int>(c);
}

void press(Client& client, std::uint32_t key) {
    ASSERT_TRUE(variant(client.press(1, key), "KeyResult").is_object()) << key;
}

// Every road into the tables a user can take: the symbol panel opened empty
// and over a composition (the catalog, its keywords, the emoji, symbol and
// kaomoji tables), stepped through and committed from; words with emoji and
// symbols behind them; decomposition input (the three decomposition
// tables); candidates with tones shown (the tone table). Each key must be
// answered.
void walk_the_tables(Client& client) {
    open_session(client);
    indicator(client, protocol::IndicatorCommand::OpenSymbolPanel);
    for (std::uint32_t key : {vk::tab, vk::right, vk::down, vk::tab, vk::enter}) press(client, key);
    indicator(client, protocol::IndicatorCommand::OpenSymbolPanel);
    for (std::uint32_t key : {vk::next, vk::prior, vk::escape}) press(client, key);
    keys(client, U"qwrt");
    for (std::uint32_t key : {vk::up, vk::down, vk::up, vk::escape}) press(client, key);
    keys(client, U"kaixin");
    for (std::uint32_t key : {vk::up, vk::tab, vk::right, vk::enter}) press(client, key);
    keys(client, U"dui ");
    keys(client, U"xiaolian ");
    keys(client, U"umumu ");
    keys(client, U"uren");
    press(client, vk::escape);
}

struct TableCase {
    std::string file;
    Damage damage;
};

// Each table absent, empty and garbled in turn (the others as built), and
// all of them at once.
std::vector<TableCase> table_cases() {
    std::vector<TableCase> cases;
    for (Damage d : {Damage::Absent, Damage::Empty, Damage::Garbled}) {
        cases.push_back({"", d});
        for (const std::string& file : table_files) cases.push_back({file, d});
    }
    return cases;
}

TEST(DataFiles, NoTableAbsentEmptyOrGarbledStopsTheEngine) {
    if (!have_built_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    for (const TableCase& c : table_cases()) {
        SCOPED_TRACE(std::string(damage_name(c.damage)) + " " + (c.file.empty() ? "every table" : c.file));
        Home home;
        for (const std::string& file : table_files) {
            install(home, file);
            if (c.file.empty() || c.file == file) damage(home, file, c.damage);
        }
        testing::write_text(home.config(), "[general]\nshow_tones = true\n");
        Server server(home, Launch{.program = copied_program(home)});
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(client.connected());
        walk_the_tables(client);
        EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
        EXPECT_EQ(server.stop(), 0) << home.log_text();
    }
}

TEST(DataFiles, TheTablesComeFromTheResourceFolder) {
    Home home;
    // A catalog of our own: the panel's first item shows where it came from.
    testing::write_text(home.resources / "data/generated/dicts/panel-catalog.tsv",
                        "符号\t常用\t☃\r\n符号\t常用\t★\r\n表情\t常用\t😺\r\n");
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    open_session(client);
    indicator(client, protocol::IndicatorCommand::OpenSymbolPanel);
    auto committed = variant(client.press(1, vk::enter), "KeyResult");
    ASSERT_TRUE(committed.is_object());
    EXPECT_EQ(committed["commit"], "☃");
    EXPECT_EQ(server.stop(), 0);
}

TEST(DataFiles, WithoutAnyCatalogThePanelStaysClosed) {
    // The program copied away from every installation, with a resource
    // folder that holds the sample dictionary alone.
    Home home;
    Server server(home, Launch{.program = copied_program(home)});
    Client client(connect_when_ready(server, home.socket()));
    open_session(client);
    indicator(client, protocol::IndicatorCommand::OpenSymbolPanel);
    keys(client, U"qwrt");
    auto up = variant(client.press(1, vk::up), "KeyResult");
    ASSERT_TRUE(up.is_object());
    EXPECT_EQ(up["frame"]["symbol_panel"], false);
    press(client, vk::escape);
    EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("找不到数据文件，此功能关闭 table=panel catalog"));
}

// What refuses to be read at once: a FIFO would block the open for ever, a
// link to /dev/zero would be read until memory is gone.
enum class Hostile { Fifo, Zero };

void make_hostile(const fs::path& path, Hostile kind) {
    fs::create_directories(path.parent_path());
    fs::remove(path);
    if (kind == Hostile::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    } else {
        fs::create_symlink("/dev/zero", path);
    }
}

// A place the engine reads at start-up or on first use, and what the log
// says when it refuses what lies there.
struct Place {
    fs::path path;
    std::string said;
};

// The places of one home: the configuration and .env each on their own (a
// refused configuration leaves the defaults, which read fewer files), then
// every data file and folder at once, under a configuration that shows tones,
// aux codes and English pronunciations, so that the tables opened on their
// first use are opened too.
std::vector<std::vector<Place>> place_cases(const Home& home) {
    const fs::path veltrana = home.roaming / "Veltrana";
    const fs::path generated = home.resources / "data" / "generated";
    return {
        {{veltrana / "config.toml", "配置解析失败，用默认值"}},
        {{veltrana / ".env", ".env 文件没读"}},
        {
            {generated / "dict.vt", "正式词库装配失败，回落样例词库"},
            {generated / "english.vt", "english word list failed to load"},
            {generated / "english-ipa.vt", "english pronunciations failed to load"},
            {generated / "lm.vt", "language model failed to load"},
            {generated / "tavun-ngram" / "zh.ngram", "三元模型加载失败"},
            {home.resources / "assets" / "emoji" / "emoji-zh.tsv", "emoji 表加载失败"},
            {generated / "dicts" / "builtin-symbols.tsv", "数据文件读不出来，此功能关闭"},
            {generated / "dicts" / "general.vt", "不是普通文件，跳过"},
            {generated / "dicts" / "idioms.tsv", "不是普通文件，跳过"},
            {veltrana / "custom" / "dicts" / "mine.vt", "不是普通文件，跳过"},
            {veltrana / "custom" / "dicts" / "other.tsv", "不是普通文件，跳过"},
            {home.local / "Veltrana" / "downloads" / "dicts" / "fetched.vt", "不是普通文件，跳过"},
            {generated / "codes" / "stroke.vt", "不是普通文件，跳过"},
            {veltrana / "custom" / "codes" / "mine.vt", "不是普通文件，跳过"},
            {generated / "schemes" / "cangjie" / "scheme.toml", "scheme.toml 读不了，跳过"},
            {veltrana / "custom" / "schemes" / "mine" / "scheme.toml", "scheme.toml 读不了，跳过"},
            {veltrana / "custom" / "code_dicts" / "words.tsv", "不是普通文件，跳过"},
            {generated / "chaizi.tsv", "数据文件读不出来，此功能关闭"},
            {generated / "tones.tsv", "数据文件读不出来，此功能关闭"},
        },
    };
}

TEST(DataFiles, FifosAndEndlessFilesAreRefusedWhereverTheEngineReads) {
    for (Hostile kind : {Hostile::Fifo, Hostile::Zero}) {
        for (std::size_t n = 0;; ++n) {
            Home home;
            const auto cases = place_cases(home);
            if (n == cases.size()) break;
            SCOPED_TRACE(std::string(kind == Hostile::Fifo ? "FIFO" : "link to /dev/zero") + " at " +
                         cases[n].front().path.string());
            testing::write_text(home.config(),
                                "[general]\nshow_tones = true\naux_code_show = true\nshow_english_pronunciation = true\n");
            for (const Place& p : cases[n]) make_hostile(p.path, kind);
            Server server(home);
            Client client(connect_when_ready(server, home.socket()));
            ASSERT_TRUE(client.connected());
            walk_the_tables(client);
            EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
            EXPECT_EQ(server.stop(), 0);
            const std::string log = home.log_text();
            for (const Place& p : cases[n]) {
                const bool said = log.find(p.said) != std::string::npos && log.find(p.path.string()) != std::string::npos;
                EXPECT_TRUE(said) << p.path << " refused without \"" << p.said << "\"";
            }
        }
    }
}

// The manifest of the resource folder's data files as the data build
// writes it.
void write_manifest(const Home& home, const std::vector<std::string>& files) {
    std::vector<fs::path> paths;
    for (const std::string& f : files) paths.push_back(home.resources / f);
    auto entries = platform::data_manifest::compute(home.resources, paths);
    ASSERT_TRUE(entries) << entries.error();
    testing::write_text(home.resources / fs::path(platform::data_manifest::manifest_path),
                        platform::data_manifest::format(*entries));
}

std::string first_candidate(const nlohmann::json& result) {
    if (!result.is_object() || result["frame"]["candidates"]["items"].empty()) return {};
    return result["frame"]["candidates"]["items"][0]["text"].get<std::string>();
}

TEST(DataFiles, AnEmptiedMainDictionaryFallsBackToTheSampleAndSaysWhy) {
    if (!have_built_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    Home home;
    testing::write_text(home.resources / "data/generated/dict.vt", "");
    install(home, "data/generated/dicts/idioms.vt");
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    // The idioms alone would offer an idiom first (逆来顺受).
    EXPECT_EQ(first_candidate(variant(client.key(1, U'i'), "KeyResult")), "你");
    EXPECT_EQ(server.stop(), 0);
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("正式词库装配失败，回落样例词库"));
    EXPECT_THAT(log, HasSubstr("holds no entries"));
}

TEST(DataFiles, MissingOrEmptiedDataIsLoggedWithWhatStandsIn) {
    {
        Home home;  // no data/generated at all
        Server server(home);
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
        EXPECT_EQ(server.stop(), 0);
        EXPECT_THAT(home.log_text(), HasSubstr("安装数据目录不在"));
    }
    {
        Home home;
        testing::write_text(home.resources / "data/generated/english.vt", "");
        Server server(home);
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
        EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
        EXPECT_EQ(server.stop(), 0);
        const std::string log = home.log_text();
        EXPECT_THAT(log, HasSubstr("english word list failed to load, no english candidates"));
        EXPECT_THAT(log, HasSubstr("holds no words"));
        EXPECT_THAT(log, HasSubstr("language model missing, sentences use the other models"));
        EXPECT_THAT(log, HasSubstr("main dictionary missing, the sample dictionary stands in"));
        // Data built before the manifest existed: said once, and used.
        EXPECT_THAT(log, HasSubstr("安装数据没有校验清单"));
    }
}

TEST(DataFiles, AFileThatDiffersFromTheDataBuildIsRefused) {
    if (!have_built_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    Home home;
    const std::string model = "data/generated/tavun-ngram/zh.ngram";
    const std::string catalog = "data/generated/dicts/panel-catalog.tsv";
    install(home, model);
    install(home, catalog);
    write_manifest(home, {model, catalog});
    // Bits flipped in place: the same size, the same header.
    for (const std::string& file : {model, catalog}) {
        std::string bytes = testing::read_text(home.resources / file);
        for (std::size_t i = bytes.size() / 2; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(bytes[i] ^ 1);
        testing::write_text(home.resources / file, bytes);
    }
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    open_session(client);
    indicator(client, protocol::IndicatorCommand::OpenSymbolPanel);
    EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
    EXPECT_EQ(server.stop(), 0);
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("三元模型加载失败，整句只用二元模型"));
    EXPECT_THAT(log, HasSubstr("数据文件和安装时的不一样，此功能关闭 table=panel catalog"));
    EXPECT_THAT(log, HasSubstr("checksum differs from the data build's"));
    EXPECT_THAT(log, Not(HasSubstr("安装数据没有校验清单")));
}

// "--check" through the real program: its exit code and what it printed.
struct Checked {
    std::optional<int> code;
    std::string output;
};

Checked check(const Home& home, Launch launch = {}) {
    launch.arguments = {"--check"};
    launch.output = home.dir / "check-output.txt";
    Server server(home, launch);
    Checked out;
    out.code = server.wait_exit();
    out.output = testing::read_text(launch.output);
    return out;
}

TEST(DataFiles, ACheckFailsWhenTheDictionariesDoNotAssemble) {
    {
        Home home;
        const Checked passed = check(home);
        EXPECT_EQ(passed.code, 0) << passed.output;
    }
    {
        // The configured dictionary is broken: the sample stands in, and the
        // check says so.
        Home home;
        testing::write_text(home.resources / "data/generated/dict.vt", "VELTRANA but nothing more");
        const Checked failed = check(home);
        EXPECT_EQ(failed.code, 1);
        EXPECT_THAT(failed.output, HasSubstr("veltrana-server --check: the dictionary " +
                                             (home.resources / "data/generated/dict.vt").string() +
                                             " failed to assemble, the sample dictionary stood in"));
    }
    {
        Home home;
        testing::write_text(home.resources / "data/generated/english.vt", "words");
        write_manifest(home, {"data/generated/english.vt"});
        testing::write_text(home.resources / "data/generated/english.vt", "wordz");
        const Checked failed = check(home);
        EXPECT_EQ(failed.code, 1);
        EXPECT_THAT(failed.output, HasSubstr("data/generated/english.vt: checksum differs from the data build's"));
    }
}

TEST(DataFiles, TheSampleDictionaryIsTheInstallationsNotTheWorkingFolders) {
    Home home;
    // The working folder looks like an installation; the program's own
    // folder is none, and no resource folder is named.
    const fs::path working = home.dir / "elsewhere";
    fs::create_directories(working / "assets" / "sample");
    fs::copy_file(home.resources / "assets" / "sample" / "dict.tsv", working / "assets" / "sample" / "dict.tsv");
    std::vector<std::string> environment;
    for (const std::string& e : home.environment()) {
        if (!e.starts_with("VELTRANA_RESOURCES=")) environment.push_back(e);
    }
    const fs::path program = copied_program(home);
    const Checked failed = check(home, Launch{.program = program, .environment = environment, .working_folder = working});
    EXPECT_EQ(failed.code, 1);
    EXPECT_THAT(failed.output, HasSubstr("both failed to assemble"));
    EXPECT_THAT(failed.output, HasSubstr((program.parent_path() / "assets" / "sample" / "dict.tsv").string()));
    EXPECT_THAT(failed.output, Not(HasSubstr(working.string())));
}

}  // namespace
}  // namespace veltrana::server
