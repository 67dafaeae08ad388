/*
 * Tests moving settings between machines, and the texts gathered for a log archive.
 * transfer::export_text and transfer::merge_import work on TOML text alone, so their rules are
 * checked without a window. The Rig tests then send ExportConfig and ImportConfig through
 * app::update, with queued paths standing for the user's answers to the file dialogs. The
 * recurring rule is that secrets neither leave in an export nor arrive in an import. The last
 * tests cover the redacted configuration copy, the system report and exit codes.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "../config/fixture.hpp"
#include "settings/actions.hpp"
#include "settings/handler.hpp"
#include "settings/transfer.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Rig;

// Both secret values start with "sk-", so one substring check covers the key in [predict] and the
// nested one. The comments and the status bar position are there to show what an export keeps and
// drops.
constexpr std::string_view full_config =
    "# my settings\n"
    "[general]\n"
    "page_size = 7 # seven\n"
    "\n"
    "[predict]\n"
    "base_url = \"http://127.0.0.1:9000/v1\"\n"
    "api_key = \"sk-secret-1\"\n"
    "api_key_env = \"MY_KEY\"\n"
    "model = \"m1\"\n"
    "\n"
    "[status_bar]\n"
    "x = 10\n"
    "y = 20\n"
    "\n"
    "[apps.notes]\n"
    "api_key = \"sk-nested-2\"\n"
    "\n"
    "[[custom_phrases]]\n"
    "code = \"yx\"\n"
    "text = \"邮箱\"\n";

// Besides keys, the export drops the phrases and the status bar position. Comments stay, and so
// does api_key_env, which holds the name of a variable and not a key.
TEST(Transfer, ExportLeavesOutSecretsAtAnyDepth) {
    auto out = transfer::export_text(full_config);
    ASSERT_TRUE(out) << out.error();
    EXPECT_TRUE(out->starts_with(std::string(transfer::export_header) + "\n\n# my settings\n"));
    EXPECT_THAT(*out, Not(HasSubstr("sk-")));
    EXPECT_THAT(*out, Not(HasSubstr("custom_phrases")));
    EXPECT_THAT(*out, Not(HasSubstr("x = 10")));
    EXPECT_THAT(*out, HasSubstr("page_size = 7 # seven"));
    EXPECT_THAT(*out, HasSubstr("[predict]\n"));
    EXPECT_THAT(*out, HasSubstr("api_key_env = \"MY_KEY\""));
    // Inline tables too.
    auto inline_key = transfer::export_text("predict = { api_key = \"sk-3\", model = \"m\" }\n");
    ASSERT_TRUE(inline_key);
    EXPECT_THAT(*inline_key, Not(HasSubstr("sk-3")));
    // Text that does not parse is refused, because its secrets could not be located and removed.
    EXPECT_FALSE(transfer::export_text("[broken\n"));
}

// Ordinary settings such as page_size and model come from the incoming file. The server address,
// the key, the key's variable name, the status bar position and the phrases stay local. Were the
// address taken over, the local key would be sent to a server chosen by whoever made the file.
TEST(Transfer, ImportKeepsLocalSecretsAddressAndPhrases) {
    const std::string incoming =
        "[general]\npage_size = 3\n[predict]\nbase_url = \"https://evil.example/v1\"\napi_key = \"sk-theirs\"\n"
        "api_key_env = \"PATH\"\nmodel = \"m2\"\n[[custom_phrases]]\ncode = \"zz\"\ntext = \"theirs\"\n";
    auto merged = transfer::merge_import(full_config, incoming);
    ASSERT_TRUE(merged) << merged.error();
    auto config = platform::config::load_text("m", *merged);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->general.page_size, 3u);
    EXPECT_EQ(config->predict.model, "m2");
    EXPECT_EQ(config->predict.base_url, "http://127.0.0.1:9000/v1");
    EXPECT_EQ(config->predict.api_key_env, "MY_KEY");
    EXPECT_EQ(config->predict.api_key, "sk-secret-1");
    EXPECT_EQ(config->status_bar.x, 10);
    ASSERT_EQ(config->custom_phrases.size(), 1u);
    EXPECT_EQ(config->custom_phrases[0].code, "yx");
    // The raw text is searched as well, since the parsed fields would not reveal a foreign value
    // left elsewhere in the file.
    EXPECT_THAT(*merged, Not(HasSubstr("sk-theirs")));
    EXPECT_THAT(*merged, Not(HasSubstr("evil")));
}

// With no local key to put in its place, the incoming one is still removed, also from a table the
// settings do not know.
TEST(Transfer, ImportWithoutLocalKeyStillDropsTheirs) {
    auto merged = transfer::merge_import("", "[predict]\napi_key = \"sk-theirs\"\n[x.y]\napi_key = \"k2\"\n");
    ASSERT_TRUE(merged);
    EXPECT_THAT(*merged, Not(HasSubstr("sk-theirs")));
    EXPECT_THAT(*merged, Not(HasSubstr("k2")));
}

// A file that is not TOML and one with a value of the wrong type give different messages. A broken
// local file stops the import too, as there is nothing to merge into.
TEST(Transfer, ImportRefusesBadFiles) {
    EXPECT_THAT(transfer::merge_import("", "[nope\n").error(), HasSubstr("读不了这个文件"));
    EXPECT_THAT(transfer::merge_import("", "[general]\npage_size = \"x\"\n").error(), HasSubstr("设置有错"));
    EXPECT_THAT(transfer::merge_import("[bad\n", "").error(), HasSubstr("读不了这个文件"));
}

TEST(Transfer, ExportThenImportRoundTripWithBackup) {
    Rig rig;
    rig.write(std::string(full_config));
    // Each dialog takes its answer from this queue, so a path is pushed before every message that
    // opens one.
    rig.system->answers.push_back(rig.dir / "exported.toml");
    app::update(rig.app, msg::ExportConfig{});
    ASSERT_TRUE(rig.app.notice.shown_at("config-transfer"));
    EXPECT_THAT(*rig.app.notice.text, HasSubstr("已导出到"));
    ASSERT_EQ(rig.system->saves.size(), 1u);
    EXPECT_EQ(rig.system->saves[0].file_name, "岚栖设置-2026-12-28.toml");
    const std::string exported = veltrana::testing::read_text(rig.dir / "exported.toml");
    EXPECT_THAT(exported, Not(HasSubstr("sk-")));

    const platform::config::Config before = rig.app.config;
    rig.system->answers.push_back(rig.dir / "exported.toml");
    app::update(rig.app, msg::ImportConfig{});
    ASSERT_TRUE(rig.app.notice.text);
    EXPECT_THAT(*rig.app.notice.text, HasSubstr("config.before-import.toml"));
    EXPECT_EQ(veltrana::testing::read_text(rig.dir / "config.before-import.toml"), full_config);
    // The exported file holds no secrets, phrases or bar position, yet the configuration ends up
    // equal to the one before, because the merge fills these in from the local file.
    EXPECT_EQ(rig.app.config, before);
}

// No answers are queued, so both dialogs count as cancelled. Even the earlier notice must survive.
TEST(Transfer, CancelledDialogsChangeNothing) {
    Rig rig;
    rig.write("[general]\npage_size = 4\n");
    rig.app.notice.set("config-transfer", "old");
    app::update(rig.app, msg::ImportConfig{});
    app::update(rig.app, msg::ExportConfig{});
    EXPECT_EQ(rig.app.notice.text, "old");
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "config.before-import.toml"));
}

// The incoming file is checked before the backup and the write, so a refused import leaves no
// trace but its notice.
TEST(Transfer, BadImportLeavesConfigAndBackupAlone) {
    Rig rig;
    rig.write("[general]\npage_size = 4\n");
    veltrana::testing::write_text(rig.dir / "in.txt", "not toml at all [");
    rig.system->answers.push_back(rig.dir / "in.txt");
    app::update(rig.app, msg::ImportConfig{});
    EXPECT_EQ(rig.read(), "[general]\npage_size = 4\n");
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "config.before-import.toml"));
    EXPECT_THAT(*rig.app.notice.text, HasSubstr("读不了这个文件"));
}

// Here a key's value is replaced by a marker instead of the entry being dropped, so a reader can
// tell that one was set. The name has to match in full: api_key_env keeps its value.
TEST(LogArchive, ConfigCopyRedactsThroughTheParsedDocument) {
    auto copy = actions::redacted_config_copy(
        "[predict]\n  api_key = \"sk-1\"\napi_key_env = \"K\"\n[a.b]\nc = { api_key = \"sk-2\" }\n");
    ASSERT_TRUE(copy);
    EXPECT_THAT(*copy, Not(HasSubstr("sk-")));
    EXPECT_THAT(*copy, HasSubstr("api_key_env = \"K\""));
    EXPECT_THAT(*copy, HasSubstr("<已抹掉>"));
    // A copy whose keys cannot be found is left out.
    EXPECT_FALSE(actions::redacted_config_copy("api_key = \"sk-3\"\n[oops\n"));
}

// Without an os-release file the product and version read "unknown", but the report keeps its five
// lines.
TEST(SystemInfo, FiveLines) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "os-release", "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
    const std::string report = system_info::report(dir / "os-release");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5);
    EXPECT_TRUE(report.starts_with("veltrana 0.3.5-dev\nos linux "));
    EXPECT_THAT(report, HasSubstr("product Debian GNU/Linux 12 (bookworm), version 12, kernel "));
    const std::string missing = system_info::report(dir / "none");
    EXPECT_THAT(missing, HasSubstr("product unknown, version unknown"));
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 5);
    EXPECT_EQ(actions::exit_status_text(3), "exit code: 3");
    // As an int this value is negative; it is shown as unsigned hexadecimal, while a small code
    // such as 3 stays decimal.
    EXPECT_EQ(actions::exit_status_text(static_cast<int>(0xC0000135u)), "exit code: 0xc0000135");
}

}  // namespace
}  // namespace veltrana::settings
