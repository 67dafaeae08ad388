// The real veltrana-server program, started with temporary user folders and
// a small installation, spoken to over its socket as a text service would.

#include "veltrana-platform/config/template.hpp"
#include "../support/server_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include <algorithm>
#include <fstream>
#include <memory>
#include <fcntl.h>
#include <poll.h>

extern char** environ;

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;

TEST(ServerProcess, TypesNihaoOnAFreshProfileAndStopsOnSigterm) {
    Home home;
    Server server(home);
    ASSERT_TRUE(server.started());
    Client client(connect_when_ready(server, home.socket()));

    // A first start writes the commented default configuration.
    const std::string config = testing::read_text(home.config());
    EXPECT_EQ(config, platform::config::default_template());
    EXPECT_TRUE(config.starts_with("#")) << config.substr(0, 200);
    struct stat st{};
    ASSERT_EQ(::stat(home.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto opened = variant(client.open(7), "SessionOpened");
    ASSERT_TRUE(opened.is_object()) << "no SessionOpened for protocol 9";
    EXPECT_EQ(opened["session"], 7);
    for (char32_t c : std::u32string_view(U"nihao")) {
        auto result = variant(client.key(7, c), "KeyResult");
        ASSERT_TRUE(result.is_object());
        EXPECT_EQ(result["session"], 7);
        EXPECT_EQ(result["outcome"], "Consumed");
        EXPECT_TRUE(result["commit"].is_null());
    }
    auto committed = variant(client.key(7, U' '), "KeyResult");
    ASSERT_TRUE(committed.is_object());
    EXPECT_EQ(committed["commit"], "你好");

    // The session is still open when the stop comes: what it taught is
    // saved on the way out.
    const fs::path choices = home.roaming / "Veltrana" / "learning" / "user-choices.tsv";
    EXPECT_FALSE(fs::exists(choices));
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(testing::read_text(choices), HasSubstr("你好"));
    EXPECT_THAT(testing::read_text(home.input_log()), HasSubstr("你好"));
    EXPECT_FALSE(fs::exists(home.socket()));
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("config template written"));
    EXPECT_THAT(log, HasSubstr("Veltrana Windows Server ready dict=" +
                               (home.resources / "assets" / "sample" / "dict.tsv").string()));
    EXPECT_THAT(log, HasSubstr("sessions=0"));
    EXPECT_THAT(log, HasSubstr("UI thread failed to start, no candidate window or status bar"));
    EXPECT_THAT(log, HasSubstr("Named pipe listening pipe=" + home.socket().string()));
    EXPECT_THAT(log, HasSubstr("Pipe worker loop stopped reason=signal signal=SIGTERM"));
    EXPECT_THAT(log, HasSubstr("code=0"));
}

TEST(ServerProcess, PageSizeIsReloadedWhileRunning) {
    Home home;
    testing::write_text(home.config(), "[general]\npage_size = 4\n");
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    auto before = variant(client.key(1, U'i'), "KeyResult");
    EXPECT_EQ(shown_candidates(before), 4u);

    testing::write_text(home.config(), "[general]\npage_size = 6\n");
    // Changes are found by the file's time; make sure it differs.
    fs::last_write_time(home.config(), fs::last_write_time(home.config()) + 2s);
    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_TRUE(wait_for_reload(client, home, until)) << home.log_text();
    // The next composition is laid out with the new page size.
    ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Commit{1}}), "Committed").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    const std::size_t shown = shown_candidates(variant(client.key(1, U'i'), "KeyResult"));
    EXPECT_EQ(shown, 6u) << home.log_text();
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcess, ASecondInstanceExitsAtOnce) {
    Home home;
    Server first(home);
    Client client(connect_when_ready(first, home.socket()));
    ASSERT_TRUE(first.running());

    Server second(home);
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("another veltrana-server is already running, exiting"));
    // The first one still serves.
    EXPECT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    EXPECT_EQ(first.stop(), 0);
}

// Lines of the engine's log, split where the file breaks them.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(ServerProcess, NamesFromAClientCannotForgeLogLines) {
    Home home;
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    const std::string forged = "2026-12-21T20:31:00.123456Z ERROR veltrana_server: forged";
    // An older protocol number: the engine warns and names the application.
    auto opened = client.ask(ClientMessage{protocol::OpenSession{1, "evil.exe\r\n" + forged, 8}});
    ASSERT_TRUE(variant(opened, "SessionOpened").is_object());
    EXPECT_EQ(server.stop(), 0);
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("app=evil.exe\\r\\n" + forged));
    for (const std::string& line : lines_of(log)) EXPECT_FALSE(line.starts_with(forged)) << line;
}

// The resident memory of a process in KiB; 0 when it cannot be read.
long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return 0;
}

// Whether the other end closes the connection within `wait`: no byte
// comes, only the end of the stream.
bool closed_within(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Processes that each hold connections to the engine and never send a
// byte, until the object goes.
class IdleHolders {
public:
    IdleHolders(const fs::path& socket, int processes, int each) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        for (int p = 0; p < processes; ++p) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only calls that are safe after a fork; none of the test's
                // own descriptors stays open here.
                for (int fd = 3; fd < 4096; ++fd) {
                    if (fd != ready[1] && fd != release[0]) ::close(fd);
                }
                for (int i = 0; i < each; ++i) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    if (fd >= 0) (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                }
                const char done = 'x';
                (void)::write(ready[1], &done, 1);
                char byte = 0;
                (void)::read(release[0], &byte, 1);
                ::_exit(0);
            }
            if (pid > 0) children_.push_back(pid);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        for (std::size_t i = 0; i < children_.size(); ++i) {
            char byte = 0;
            if (::read(ready[0], &byte, 1) != 1) break;
        }
        ::close(ready[0]);
    }
    ~IdleHolders() {
        if (release_ >= 0) ::close(release_);
        for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    std::size_t processes() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
    int release_ = -1;
};

TEST(ServerProcess, IdleAndStalledConnectionsLockNobodyOut) {
    Home home;
    Server server(home);
    Client first(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(first.open(1), "SessionOpened").is_object());
    const long before = resident_kib(server.pid());

    // Each proves itself with a first frame, then announces the largest
    // frame there is and stalls inside it.
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 50; ++i) {
        stalled.push_back(std::make_unique<Client>(connect_to(home.socket())));
        ASSERT_TRUE(variant(stalled.back()->open(1), "SessionOpened").is_object()) << i;
        ASSERT_TRUE(stalled.back()->send_raw(std::string("\x00\x00\x00\x01", 4) + "{\"Key\":{\"session\":1,"));
    }
    // A buffer sized from the prefixes would show within moments.
    long peak = before;
    for (int i = 0; i < 20; ++i) {
        peak = std::max(peak, resident_kib(server.pid()));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(peak - before, 200 * 1024) << "KiB more than before the stalled frames";

    // A thousand connections from twenty processes that never say a word.
    IdleHolders idle(home.socket(), 20, 50);
    ASSERT_EQ(idle.processes(), 20u);

    Client late(connect_to(home.socket()));
    ASSERT_TRUE(variant(late.open(2), "SessionOpened").is_object());
    for (char32_t c : std::u32string_view(U"nihao")) ASSERT_TRUE(variant(late.key(2, c), "KeyResult").is_object());
    auto committed = variant(late.key(2, U' '), "KeyResult");
    ASSERT_TRUE(committed.is_object());
    EXPECT_EQ(committed["commit"], "你好");

    // The stalled frames are given up by the engine itself.
    for (const auto& c : stalled) EXPECT_TRUE(closed_within(c->fd(), patience));
    EXPECT_TRUE(variant(first.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object());
    EXPECT_EQ(server.stop(), 0);
}

// A dictionary container holding `word` under "zei cen" (which the sample
// dictionary does not know), the rows of `more`, then `filler` other words,
// so that its sections reach across many pages.
void write_dictionary(const fs::path& path, std::string_view word, std::size_t filler, std::string_view more = "") {
    static constexpr std::string_view syllables[] = {"ba", "bo", "ma", "mi", "da", "di", "ta", "ti", "na", "ni",
                                                     "la", "li", "ga", "ge", "ka", "ke", "ha", "he", "ju", "qu"};
    std::string text = std::string(word) + "\tzei2 cen2\t999999\n" + std::string(more);
    for (std::size_t i = 0; i < filler; ++i) {
        base::text::append_utf8(text, static_cast<char32_t>(0x4E00 + 2 * (i % 8000)));
        base::text::append_utf8(text, static_cast<char32_t>(0x4E01 + 2 * (i % 8000)));
        text += '\t';
        text += syllables[i % 20];
        text += ' ';
        text += syllables[i / 20 % 20];
        text += "\t1\n";
    }
    auto dict = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(dict.ok()) << dict.error().to_string();
    format::file::Metadata meta;
    meta.name = "mine";
    ASSERT_TRUE(dict->write_container(path, meta).ok());
}

// Whether one of the shown candidates is `text`.
bool shows(const nlohmann::json& result, std::string_view text) {
    if (!result.is_object() || !result.contains("frame")) return false;
    for (const auto& item : result["frame"]["candidates"]["items"]) {
        if (item["text"] == text) return true;
    }
    return false;
}

// `cp new.vt old.vt` over a dictionary the engine has mapped: the file is
// cut short and written anew in place, under the mapping. The engine keeps
// typing and, once it has read the file again, offers the new words.
TEST(ServerProcess, ADictionaryRewrittenInPlaceIsReadAgain) {
    Home home;
    const fs::path dicts = home.roaming / "Veltrana" / "custom" / "dicts";
    fs::create_directories(dicts);
    write_dictionary(dicts / "mine.vt", "旧甲", 30000);
    const fs::path fresh = home.dir / "new.vt";
    write_dictionary(fresh, "新乙", 10);
    ASSERT_LT(fs::file_size(fresh) * 20, fs::file_size(dicts / "mine.vt"));

    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    auto type_zeicen = [&] {
        nlohmann::json last;
        for (char32_t c : std::u32string_view(U"zeicen")) {
            last = variant(client.key(1, c), "KeyResult");
            if (!last.is_object()) return last;
        }
        return last;
    };
    ASSERT_TRUE(shows(type_zeicen(), "旧甲"));
    ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Commit{1}}), "Committed").is_object());

    {
        // As cp does it: the same file, cut to nothing, then written.
        const std::string bytes = testing::read_text(fresh);
        const int fd = ::open((dicts / "mine.vt").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // Straight away, before the engine can have noticed: the old mapping
    // is read past the file's new end.
    ASSERT_TRUE(type_zeicen().is_object());
    ASSERT_TRUE(server.running());

    bool offered = false;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!offered && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Commit{1}}), "Committed").is_object());
        std::this_thread::sleep_for(100ms);
        const nlohmann::json result = type_zeicen();
        ASSERT_TRUE(result.is_object());
        offered = shows(result, "新乙");
    }
    EXPECT_TRUE(offered) << home.log_text();
    EXPECT_EQ(server.stop(), 0);
}

// The installation's main dictionary replaced while the engine runs, first
// by a damaged copy and then by the good file again: written over in place
// as `cp` does, or renamed over. Typing goes on throughout, the damaged file
// is refused, and the good one is read again.
TEST(ServerProcess, AReplacedMainDictionaryIsReadAgain) {
    struct Case {
        std::string name;
        bool in_place;
    };
    const Case cases[] = {{"written in place", true}, {"renamed over", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path dict = home.resources / "data" / "generated" / "dict.vt";
        fs::create_directories(dict.parent_path());
        const fs::path good = home.dir / "good.vt";
        write_dictionary(good, "旧甲", 30000, "你好\tni3 hao3\t999999\n");
        fs::copy_file(good, dict);
        const fs::path damaged = home.dir / "damaged.vt";
        testing::write_text(damaged, testing::read_text(good).substr(0, fs::file_size(good) / 2));

        const auto replace_by = [&](const fs::path& source) {
            if (c.in_place) {
                const std::string bytes = testing::read_text(source);
                const int fd = ::open(dict.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                ::close(fd);
            } else {
                const fs::path next = dict.parent_path() / ".dict.vt.new";
                fs::copy_file(source, next);
                fs::rename(next, dict);
            }
        };

        Server server(home);
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
        const auto type_zeicen = [&] {
            nlohmann::json last;
            for (char32_t ch : std::u32string_view(U"zeicen")) {
                last = variant(client.key(1, ch), "KeyResult");
                if (!last.is_object()) break;
            }
            EXPECT_TRUE(variant(client.ask(ClientMessage{protocol::Commit{1}}), "Committed").is_object());
            return last;
        };
        // Waits, typing meanwhile, until the log holds `line`.
        const auto logged = [&](std::string_view line) {
            const auto until = std::chrono::steady_clock::now() + patience;
            while (std::chrono::steady_clock::now() < until) {
                if (home.log_text().find(line) != std::string::npos) return true;
                if (!type_zeicen().is_object()) return false;
                std::this_thread::sleep_for(100ms);
            }
            return false;
        };
        ASSERT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
        ASSERT_TRUE(shows(type_zeicen(), "旧甲"));

        replace_by(damaged);
        ASSERT_TRUE(logged("主数据文件换了但读不了，继续用原来的")) << home.log_text();
        // Typing goes on; a file renamed over leaves the old one sound.
        const std::string typed = type_and_commit(client, 1, U"nihao");
        EXPECT_FALSE(typed.empty());
        if (!c.in_place) {
            EXPECT_EQ(typed, "你好");
            EXPECT_TRUE(shows(type_zeicen(), "旧甲"));
        }

        replace_by(good);
        ASSERT_TRUE(logged("主数据文件已重新读取")) << home.log_text();
        EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
        EXPECT_TRUE(shows(type_zeicen(), "旧甲"));
        ASSERT_TRUE(server.running());
        EXPECT_EQ(server.stop(), 0);
        EXPECT_THAT(home.log_text(), HasSubstr("file=" + dict.string()));
    }
}

// However the engine dies of a fatal signal, its log says so last.
TEST(ServerProcess, ACrashLeavesItsLineInTheLog) {
    struct Case {
        std::string name;
        int sent;  // 0: the planted fault in a client thread
    };
    const Case cases[] = {{"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS}, {"SIGABRT", SIGABRT}, {"SIGSEGV", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.sent == 0 ? " in a client thread" : " sent"));
        Home home;
        Server server(home, Launch{.program = VELTRANA_FAULT_PROBE_BIN});
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
        if (c.sent != 0) {
            ASSERT_EQ(::kill(server.pid(), c.sent), 0);
        } else {
            ASSERT_TRUE(client.send(ClientMessage{protocol::Surrounding{1, "fault: segv"}}));
        }
        const auto code = server.wait_exit();
        ASSERT_TRUE(code);
        EXPECT_NE(*code, 0);
        const std::string log = home.log_text();
        const std::string line = fatal_signal_line(log);
        ASSERT_FALSE(line.empty()) << log;
        EXPECT_THAT(line, HasSubstr(" signal=" + c.name + " "));
        EXPECT_THAT(line, HasSubstr(" backtrace=\""));
        EXPECT_THAT(log.substr(0, log.find(line)), ::testing::EndsWith(" ERROR veltrana_server: "));
    }
}

// Whether `uid` may run the engine program where it lies.
bool may_run(std::uint32_t uid) {
    const std::string id = std::to_string(uid);
    std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                     "/usr/bin/test",    "-x",           VELTRANA_SERVER_BIN};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ServerProcess, AClientOfAnotherUserIsRefused) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || !may_run(other_uid)) {
        GTEST_SKIP() << "needs root, setpriv and an engine program other users may run";
    }
    Home home;
    home.give_to(other_uid);
    Server server(home, Launch{.as_user = other_uid});
    // Root passes the socket's permissions; the engine's own check must
    // still turn it away, before it reads anything.
    Client client(connect_when_ready(server, home.socket()));
    EXPECT_FALSE(client.open(1));
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("Pipe client is not the server's user, disconnecting"));
}

TEST(ServerProcess, TwoEnginesOfOneUserKeepEachOthersLearning) {
    Home home;
    const fs::path second_runtime = home.dir / "run-ssh";
    Server desktop(home);
    Server remote(home, Launch{.environment = home.environment_of_login(second_runtime)});
    Client at_desk(connect_when_ready(desktop, home.socket()));
    Client over_ssh(connect_when_ready(remote, home.socket_in(second_runtime)));
    ASSERT_TRUE(variant(at_desk.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(over_ssh.open(1), "SessionOpened").is_object());

    EXPECT_EQ(type_and_commit(at_desk, 1, U"nihao"), "你好");
    EXPECT_EQ(type_and_commit(over_ssh, 1, U"nihao"), "你好");
    EXPECT_EQ(type_and_commit(over_ssh, 1, U"shijie"), "世界");
    // Each saves on its way out, the second from what the first left.
    EXPECT_EQ(desktop.stop(), 0);
    EXPECT_EQ(remote.stop(), 0);

    const std::string counts = testing::read_text(home.learning() / "user.tsv");
    EXPECT_THAT(counts, HasSubstr("\n你好\t2\n")) << counts;
    EXPECT_THAT(counts, HasSubstr("\n世界\t1\n")) << counts;
    const std::string choices = testing::read_text(home.learning() / "user-choices.tsv");
    EXPECT_THAT(choices, HasSubstr("shijie\t世界\t1")) << choices;
    EXPECT_THAT(choices, HasSubstr("nihao\t你好\t2")) << choices;

    // A third start sees it all, and a save of its own adds, never doubles.
    Server later(home);
    Client back(connect_when_ready(later, home.socket()));
    ASSERT_TRUE(variant(back.open(1), "SessionOpened").is_object());
    EXPECT_EQ(type_and_commit(back, 1, U"nihao"), "你好");
    EXPECT_EQ(later.stop(), 0);
    EXPECT_THAT(testing::read_text(home.learning() / "user.tsv"), HasSubstr("\n你好\t3\n"));
    EXPECT_THAT(testing::read_text(home.learning() / "user.tsv"), HasSubstr("\n世界\t1\n"));
}

TEST(ServerProcess, LearningSurvivesAKillSoonAfterTheCommit) {
    Home home;
    {
        Server server(home);
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
        EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
        // Well within the minute an engine used to wait: the save follows the
        // commit after a pause of a few seconds.
        EXPECT_TRUE(file_gets(home.learning() / "user-choices.tsv", "你好", 20s));
        EXPECT_EQ(server.kill(), 128 + SIGKILL);
    }
    EXPECT_THAT(testing::read_text(home.input_log()), HasSubstr("你好"));
    Server again(home);
    Client client(connect_when_ready(again, home.socket()));
    EXPECT_EQ(again.stop(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("learned=1"));
    EXPECT_THAT(testing::read_text(home.learning() / "user-choices.tsv"), HasSubstr("nihao\t你好\t1"));
}

TEST(ServerProcess, PipesAndDevicesInPlaceOfRecordFilesNeitherHangNorAreOverwritten) {
    Home home;
    const fs::path fifos[] = {home.learning() / "user.tsv", home.records() / "panel-usage.tsv",
                              home.records() / "user-vocab.tsv", home.input_log()};
    const fs::path zeros[] = {home.learning() / "user-ngram.tsv", home.records() / "usage-hourly.tsv"};
    for (const fs::path& p : fifos) {
        fs::create_directories(p.parent_path());
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    }
    for (const fs::path& p : zeros) {
        fs::create_directories(p.parent_path());
        fs::create_symlink("/dev/zero", p);
    }

    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object()) << "the engine did not come up";
    EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
    EXPECT_EQ(server.stop(), 0);

    for (const fs::path& p : fifos) EXPECT_EQ(fs::symlink_status(p).type(), fs::file_type::fifo) << p;
    for (const fs::path& p : zeros) EXPECT_TRUE(fs::is_symlink(p)) << p;
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("学习数据读取失败，本次只在内存里学习"));
    EXPECT_THAT(log, HasSubstr("not a regular file"));
    EXPECT_THAT(log, HasSubstr("输入日志打不开，本次不记"));
}

TEST(ServerProcess, LinesThatCannotBeReadAreKeptAsideBeforeTheFileIsReplaced) {
    Home home;
    const std::string original = std::string("# 岚栖用户词频：词\\t选择次数\n"
                                             "你好\t3\n"
                                             "太多\t4294967296\n"
                                             "多一列\t5\t7\n") +
                                 "\xE4\xBD\t2\n";
    testing::write_text(home.learning() / "user.tsv", original);
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
    EXPECT_EQ(server.stop(), 0);

    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(home.learning())) {
        if (entry.path().filename().string().starts_with("user.tsv.bad-")) copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_text(copies[0]), original);
    const std::string now = testing::read_text(home.learning() / "user.tsv");
    EXPECT_THAT(now, HasSubstr("\n你好\t4\n"));
    // Bytes that are not UTF-8 are never written back as U+FFFD.
    EXPECT_EQ(now.find("\xEF\xBF\xBD"), std::string::npos) << now;
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("学习记录有读不了的行，原文件另存了一份"));
    EXPECT_THAT(log, HasSubstr("skipped=3"));
}

TEST(ServerProcess, AStartTidiesTheUserFolders) {
    Home home;
    const mode_t old_mask = ::umask(022);
    // What an earlier version left: the input log in the roaming folder, a
    // record readable by everybody, the temporary file of a killed save.
    testing::write_text(home.records() / "input-log.jsonl", "{\"event\":\"earlier\"}\n");
    testing::write_text(home.records() / "panel-usage.tsv", "😀\t1\t1700000000\n");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const fs::path stale = home.learning() / (".user.tsv.tmp-" + std::to_string(child));
    testing::write_text(stale, "half a save");
    // The configuration is kept with the user's other dotfiles.
    testing::write_text(home.dir / "dotfiles" / "veltrana.toml", "[general]\npage_size = 6\n");
    fs::create_directories(home.config().parent_path());
    fs::create_symlink(home.dir / "dotfiles" / "veltrana.toml", home.config());

    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ::umask(old_mask);
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    EXPECT_EQ(type_and_commit(client, 1, U"nihao"), "你好");
    // The status bar's switch is written back into the configuration.
    EXPECT_TRUE(client.send(ClientMessage{protocol::Indicator{1, protocol::IndicatorCommand::ToggleStatusBar}}));
    ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object());
    EXPECT_EQ(server.stop(), 0);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(home.records() / "input-log.jsonl"));
    const std::string log_text = testing::read_text(home.input_log());
    EXPECT_TRUE(log_text.starts_with("{\"event\":\"earlier\"}\n")) << log_text;
    EXPECT_THAT(log_text, HasSubstr("你好"));
    EXPECT_TRUE(fs::is_symlink(home.config()));
    const std::string config = testing::read_text(home.dir / "dotfiles" / "veltrana.toml");
    EXPECT_THAT(config, HasSubstr("page_size = 6"));
    EXPECT_THAT(config, HasSubstr("enabled = true"));

    // Nothing of the user's is open to other users.
    std::size_t seen = 0;
    for (const fs::path& top : {home.roaming / "Veltrana", home.local / "Veltrana"}) {
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_symlink()) continue;
            ++seen;
            const auto mode = it->symlink_status().permissions();
            EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << it->path();
        }
        EXPECT_EQ(fs::status(top).permissions(), fs::perms::owner_all) << top;
    }
    EXPECT_GT(seen, 8u);
}

}  // namespace
}  // namespace veltrana::server
