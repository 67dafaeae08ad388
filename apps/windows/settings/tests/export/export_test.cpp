/*
 * Checks the log export at three levels: redaction of a config text, the archive name made from a
 * time, and the archive as it lands on disk. The end-to-end cases send the ExportLogs button
 * message to a Rig's state and look in the desktop folder under the Rig's directory, while one
 * case calls write_log_archive directly to choose the target path itself. Finished archives are
 * read back through Python's zipfile, so the listing does not depend on the code that wrote them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "../state/fixture.hpp"
#include "panel/export.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::panel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// What Python's zipfile reads from the archive: "name<TAB>size" lines, then
// the text of config.toml when it is there. Python checks every CRC too.
std::string unzip_listing(const fs::path& zip) {
    // The script stands in double quotes for the shell and the path in single quotes, so the path
    // given must hold no single quote. Standard error is joined to the output, which puts a Python
    // traceback, such as one from a failed CRC check, into the text a failing matcher prints.
    const std::string command =
        "python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist(): print(i.filename + '\\t' + str(i.file_size))\n"
        "if 'config.toml' in z.namelist(): sys.stdout.write(z.read('config.toml').decode())\n\" '" +
        zip.string() + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Each case names a piece that must survive and a piece that must vanish, so neither dropping the
// whole line nor leaving it as it was can pass.
TEST(Redaction, SecretsAtAnyDepthBecomeStars) {
    struct Case {
        const char* text;
        const char* kept;
        const char* gone;
    };
    // The array-of-tables case looks for "cs-", which covers both servers' values at once. The
    // api_keys list collapses into one "***" string instead of a list of stars. In the last case
    // api_key is masked but api_key_env keeps "MY_KEY", so a key that merely begins like a
    // secret's name is left alone.
    for (const Case& c : {
             Case{"[predict]\napi_key = \"sk-1\"\nmodel = \"m\"\n", "api_key = \"***\"", "sk-1"},
             Case{"[a.b.c]\ntoken = \"tok-2\"\n", "token = \"***\"", "tok-2"},
             Case{"x = { inner = { password = \"pw-3\" } }\n", "password = \"***\"", "pw-3"},
             Case{"[[servers]]\nclient_secret = \"cs-4\"\n[[servers]]\nclient_secret = \"cs-5\"\n", "client_secret = \"***\"",
                  "cs-"},
             Case{"[sync]\napi_keys = [\"k-6\", \"k-7\"]\n", "api_keys = \"***\"", "k-6"},
             Case{"# keep me\n[predict]\napi_key = \"sk-8\" # mine\napi_key_env = \"MY_KEY\"\n", "api_key_env = \"MY_KEY\"",
                  "sk-8"},
         }) {
        auto out = redacted_config(c.text);
        ASSERT_TRUE(out) << c.text;
        EXPECT_THAT(*out, HasSubstr(c.kept)) << c.text;
        EXPECT_THAT(*out, Not(HasSubstr(c.gone))) << c.text;
    }
    // Without a secret the text comes back byte for byte, comments and spacing included.
    auto kept = redacted_config("# keep me\n[general]\npage_size = 5 # five\n");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, "# keep me\n[general]\npage_size = 5 # five\n");
    // Text that does not parse as TOML yields no value, so the caller never gets an unredacted
    // copy back.
    EXPECT_FALSE(redacted_config("[general\nbroken = = 1\n"));
}

// The secret sits in a comment and belongs to no key, so masking by key name can't find it; only
// the registration made before the call does.
TEST(Redaction, RegisteredSecretsInCommentsAreMaskedToo) {
    platform::config::register_redacted_secret("sk-in-a-comment-1234");
    auto out = redacted_config("# old key sk-in-a-comment-1234\n[general]\n");
    ASSERT_TRUE(out);
    EXPECT_THAT(*out, Not(HasSubstr("sk-in-a-comment-1234")));
}

TEST(Export, ArchiveNames) {
    veltrana::testing::ScopedEnv env;
    // The C library takes up a changed TZ for sure only after tzset, so each change here is
    // followed by that call.
    env.set("TZ", "UTC");
    ::tzset();
    // 1741356309 is 14:05:09 UTC on 7 March 2025, well away from midnight.
    EXPECT_EQ(archive_name(1741356309), "veltrana-logs-2025-03-07.zip");
    env.set("TZ", "Asia/Shanghai");
    ::tzset();
    // 23:30 UTC is the next morning in China: the local date names the file.
    EXPECT_EQ(archive_name(1741390200), "veltrana-logs-2025-03-08.zip");
    // TZ is cleared and read again so that later tests in this process don't go on in Shanghai
    // time.
    env.set("TZ", std::nullopt);
    ::tzset();
}

TEST(Export, ButtonPacksLogsAndRedactedConfigOnTheDesktop) {
    testing::Rig rig("[predict]\napi_key = \"sk-live-5555\"\nmodel = \"m\"\n");
    fs::create_directories(rig.dir / "home" / "Desktop");
    veltrana::testing::write_text(rig.log_folder() / "server.2025-03-07.log", "engine line\n");
    veltrana::testing::write_text(rig.log_folder() / "it's here.log", "quote in the name\n");
    rig.state.update(SettingsMessage::button(Msg::ExportLogs));

    // The name carries the current date, so the test takes whatever file lies in the folder; the
    // count at the end proves that it was the only one.
    fs::path zip;
    for (const auto& e : fs::directory_iterator(rig.dir / "home" / "Desktop")) zip = e.path();
    ASSERT_FALSE(zip.empty());
    EXPECT_TRUE(zip.filename().string().starts_with("veltrana-logs-")) << zip;
    const std::string listing = unzip_listing(zip);
    // "engine line" and its newline are 12 bytes, which is the uncompressed size Python reports.
    EXPECT_THAT(listing, HasSubstr("logs/server.2025-03-07.log\t12"));
    EXPECT_THAT(listing, HasSubstr("logs/it's here.log\t"));
    EXPECT_THAT(listing, HasSubstr("logs/settings."));  // the export's own line is in
    EXPECT_THAT(listing, HasSubstr("config.toml\t"));
    EXPECT_THAT(listing, HasSubstr("api_key = \"***\""));
    EXPECT_THAT(listing, HasSubstr("model = \"m\""));
    // The raw key is looked for in the config text too, since unzip_listing appends the content of
    // config.toml to the names.
    EXPECT_THAT(listing, Not(HasSubstr("sk-live-5555")));
    EXPECT_THAT(rig.log(), HasSubstr("] 用户导出日志\n"));
    // The file manager is opened on the desktop; no script, no other program.
    ASSERT_EQ(rig.system->started.size(), 1u);
    EXPECT_EQ(rig.system->started[0], "explorer " + (rig.dir / "home" / "Desktop").string());
    // Nothing temporary stays beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(rig.dir / "home" / "Desktop")) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(Export, SecondExportReplacesTheArchiveAndAPlantedLinkIsNotFollowed) {
    testing::Rig rig;
    const fs::path desktop = rig.dir / "home" / "Desktop";
    fs::create_directories(desktop);
    veltrana::testing::write_text(rig.log_folder() / "a.log", "a\n");
    const fs::path target = desktop / "logs.zip";
    const fs::path victim = rig.dir / "victim.txt";
    veltrana::testing::write_text(victim, "keep\n");
    // The link stands at the very path the archive is written to, so opening that path for writing
    // would go through it and overwrite victim.txt.
    fs::create_symlink(victim, target);
    ASSERT_TRUE(write_log_archive(target, rig.log_folder(), std::nullopt));
    EXPECT_EQ(veltrana::testing::read_text(victim), "keep\n");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_THAT(unzip_listing(target), HasSubstr("logs/a.log\t2"));
    // The target is now a real archive, and a second write must replace it. "x = 1" with its
    // newline gives the 6 bytes expected below.
    ASSERT_TRUE(write_log_archive(target, rig.log_folder(), std::string("x = 1\n")));
    EXPECT_THAT(unzip_listing(target), HasSubstr("config.toml\t6"));
}

TEST(Export, ConfigThatIsAFolderIsLeftOut) {
    testing::Rig rig;
    // A folder in the config's place exists but can't be read as a file. The export still has to
    // produce an archive, only without that entry.
    fs::remove(rig.path());
    fs::create_directories(rig.path());
    fs::create_directories(rig.dir / "home" / "Desktop");
    rig.state.update(SettingsMessage::button(Msg::ExportLogs));
    fs::path zip;
    for (const auto& e : fs::directory_iterator(rig.dir / "home" / "Desktop")) zip = e.path();
    ASSERT_FALSE(zip.empty());
    EXPECT_THAT(unzip_listing(zip), Not(HasSubstr("config.toml")));
}

TEST(Export, NoLocalFolderDoesNothing) {
    testing::Rig rig;
    // The variables are cleared after the Rig is built, so its own setup still sees them and only
    // the export runs without them.
    veltrana::testing::ScopedEnv env;
    env.set("LOCALAPPDATA", std::nullopt);
    env.set("XDG_STATE_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    rig.state.update(SettingsMessage::button(Msg::ExportLogs));
    // With no folder to work from, not even the file manager is started.
    EXPECT_TRUE(rig.system->started.empty());
}

}  // namespace
}  // namespace veltrana::panel
