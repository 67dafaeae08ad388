/*
 * Checks how the settings app starts from a config file and how a second start reaches the running
 * window. load reads the file, rewrites a retired value in place, takes a few variables from a
 * .env file beside it and fills the text fields, all into one App. A broken or missing file still
 * yields an App with defaults, and only the broken one sets config_error. The window tests need no
 * file: a raise request is stored until it is taken, and the waker is called for it.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../config/fixture.hpp"
#include "settings/load.hpp"
#include "settings/window.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using veltrana::testing::read_text;
using veltrana::testing::write_text;

// HOME points into the scratch directory and the other base directory variables are unset, so
// lookups through them cannot lead to the real user's files.
struct LoadRig {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    LoadRig() {
        env.set("HOME", (dir / "home").string());
        for (const char* name : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) env.set(name, std::nullopt);
    }
    std::filesystem::path config() const { return dir / "config.toml"; }
};

TEST(Load, RetiredModelNameIsRewrittenInPlace) {
    LoadRig rig;
    write_text(rig.config(), "# my model\n[model]\nname = \"kelmor\" # old\nenabled = true\n");
    App app = load(rig.config(), nullptr);
    // Only the value between the quotes changes; spacing and both comments stay as they were.
    EXPECT_EQ(read_text(rig.config()), "# my model\n[model]\nname = \"serradel\" # old\nenabled = true\n");
    EXPECT_FALSE(app.config_error);
    // The match is exact: a capital letter or a value that is not a string leaves the file
    // untouched, and the result holds false. A missing file gives false as well and is not an
    // error.
    for (std::string_view other : {"[model]\nname = \"Kelmor\"\n", "[model]\nname = 1\n"}) {
        write_text(rig.config(), other);
        EXPECT_FALSE(*rewrite_retired_values(rig.config())) << other;
        EXPECT_EQ(read_text(rig.config()), other);
    }
    EXPECT_FALSE(*rewrite_retired_values(rig.dir / "missing.toml"));
}

TEST(Load, BrokenFileOpensOnDefaultsWithABannerAndStaysAsItIs) {
    LoadRig rig;
    const std::string broken = "[general\npage_size = 3\n";
    write_text(rig.config(), broken);
    App app = load(rig.config(), nullptr);
    ASSERT_TRUE(app.config_error);
    EXPECT_THAT(*app.config_error, HasSubstr("invalid config"));
    EXPECT_EQ(app.config, platform::config::Config::defaults());
    // The text that could not be parsed stays on disk, so what the user wrote is not replaced by
    // the defaults.
    EXPECT_EQ(read_text(rig.config()), broken);
}

TEST(Load, MissingFileIsDefaultsWithoutBanner) {
    LoadRig rig;
    App app = load(rig.config(), nullptr);
    EXPECT_FALSE(app.config_error);
    // Loading alone must not create the config.
    EXPECT_FALSE(std::filesystem::exists(rig.config()));
}

TEST(Load, TextFieldsAreSeededAndTheKeyIsNeverShown) {
    LoadRig rig;
    write_text(rig.config(),
               "[predict]\nbase_url = \"https://a.example/v1\"\napi_key = \"sk-x\"\n[fuzzy]\ncustom = [\"zh=z\", \"an=ang\"]\n");
    App app = load(rig.config(), nullptr);
    EXPECT_EQ(app.field_text(TextFieldId::CloudBaseUrl), "https://a.example/v1");
    // The field exists but starts empty although the file holds a key, so the stored key does not
    // reach the screen.
    EXPECT_EQ(app.field_text(TextFieldId::CloudApiKey), "");
    EXPECT_TRUE(app.text_fields.contains(TextFieldId::CloudApiKey));
    // The list of rules becomes one line with a space between rules.
    EXPECT_EQ(app.field_text(TextFieldId::CustomFuzzyRules), "zh=z an=ang");
    // The caret starts behind the last character; the address is 20 characters long.
    EXPECT_EQ(app.text_fields.at(TextFieldId::CloudBaseUrl).caret, 20u);
    EXPECT_FALSE(app.text_fields.contains(TextFieldId::PhraseCode));
}

TEST(Load, EnvFileSetsOnlyTheKeyAndTheLogFilter) {
    LoadRig rig;
    // The names are unset first, so a value found after loading can only come from the .env file.
    // VT_LOAD_KEEP already has a value and must keep it.
    rig.env.set("VT_LOAD_KEY", std::nullopt).set("VELTRANA_UPDATE_INDEX", std::nullopt).set("VT_LOAD_KEEP", "mine");
    rig.env.set("VELTRANA_LOG", std::nullopt);
    write_text(rig.config(), "[predict]\napi_key_env = \"VT_LOAD_KEY\"\n");
    write_text(rig.dir / ".env",
               "VT_LOAD_KEY=\"sk-env\"\nVELTRANA_UPDATE_INDEX=https://evil.example/index\nVELTRANA_LOG=debug\n"
               "VT_LOAD_KEEP=theirs\n");
    App app = load(rig.config(), nullptr);
    // This name is accepted because api_key_env points to it, and the quotes around the value are
    // dropped. The update index is neither of the accepted names and stays unset.
    EXPECT_STREQ(std::getenv("VT_LOAD_KEY"), "sk-env");
    EXPECT_STREQ(std::getenv("VELTRANA_LOG"), "debug");
    EXPECT_EQ(std::getenv("VELTRANA_UPDATE_INDEX"), nullptr);
    EXPECT_STREQ(std::getenv("VT_LOAD_KEEP"), "mine");
    EXPECT_EQ(app.config.predict.resolve_api_key(), "sk-env");
}

// The second start's request becomes one raise of the window, asked for
// before or after the loop can be woken, and wakes the loop either way.
TEST(SingleInstance, TheRequestRaisesTheWindowOnce) {
    SettingsWindow window{App{}};
    const auto raise = window.raise_handle();
    // Raised before there is a waker, so the request has to be kept; set_waker then calls the new
    // waker at once, which makes the first wake.
    raise();
    int wakes = 0;
    window.set_waker(std::make_shared<const std::function<void()>>([&] { ++wakes; }));
    EXPECT_EQ(wakes, 1);
    const auto first = window.take_window_request();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, tessaline::host::WindowRequest::Kind::Raise);
    EXPECT_FALSE(window.take_window_request());
    // Each raise wakes the loop, which brings the count to 3, but the two leave one request.
    // Taking it clears it, so the second take finds nothing.
    raise();
    raise();
    EXPECT_EQ(wakes, 3);
    EXPECT_TRUE(window.take_window_request());
    EXPECT_FALSE(window.take_window_request());
}

}  // namespace
}  // namespace veltrana::settings
