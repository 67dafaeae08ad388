#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../state/fixture.hpp"
#include "pages/pages.hpp"
#include "panel/window.hpp"

namespace veltrana::panel {
namespace {

TEST(SchemeList, TwelveRowsInOrder) {
    const auto rows = scheme_list();
    ASSERT_EQ(rows.size(), 12u);
    const char* ids[] = {"pinyin",  "xiaohe",  "ziranma", "microsoft", "sogou",  "abc",
                         "xiaolang", "shoudao", "jiajia",  "ziguang",   "zhuyin", "none"};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, ids[i]) << i;
    EXPECT_EQ(rows[0].label, "全拼");
    EXPECT_EQ(rows[1].label, "小鹤双拼");
    EXPECT_EQ(rows[10].label, "大千注音");
    EXPECT_EQ(rows[11].label, "关（只用形码）");
    EXPECT_EQ(scheme_list().data(), rows.data()) << "built once";
}

TEST(Navigation, TenSectionsInPaneOrder) {
    const char* keys[] = {"general", "candidates", "shortcut", "cloud",    "fuzzy",
                          "dictionaries", "aux_code", "usage", "advanced", "about"};
    ASSERT_EQ(sections().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(sections()[i].key, keys[i]);
    EXPECT_EQ(sections()[0].label, "通用");
    EXPECT_EQ(sections()[9].label, "关于");
}

TEST(FontSuggestions, ContainAnyCase) {
    const std::vector<std::string> families{"DejaVu Sans", "DejaVu Serif", "Noto Sans CJK SC"};
    EXPECT_EQ(font_suggestions(families, "sans"), (std::vector<std::string>{"DejaVu Sans", "Noto Sans CJK SC"}));
    EXPECT_EQ(font_suggestions(families, "").size(), 3u);
}

struct StatusCase {
    const char* name;
    bool check;
    bool beta;
    const char* offered_channel;  // none: no entry
    const char* offered_version;
    std::uint64_t checked_at;
    bool running;
    const char* error;
    const char* version_env;
    const char* status;
    bool download;
};

class AboutStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(AboutStatus, FirstRuleThatApplies) {
    const StatusCase& c = GetParam();
    testing::Rig rig(std::string("[update]\ncheck = ") + (c.check ? "true" : "false") + "\nchannel = \"" +
                     (c.beta ? "beta" : "stable") + "\"\n");
    veltrana::testing::ScopedEnv env;
    env.set("VELTRANA_UPDATE_VERSION", c.version_env ? std::optional<std::string>(c.version_env) : std::nullopt);
    if (c.offered_channel) {
        update::Available a;
        a.version = c.offered_version;
        a.channel = c.offered_channel;
        rig.state.update_state.available = a;
    }
    rig.state.update_state.checked_at = c.checked_at;
    rig.state.update_running = c.running;
    if (c.error) rig.state.update_error = c.error;
    EXPECT_EQ(update_status(rig.state), c.status) << c.name;
    EXPECT_EQ(offered_release(rig.state).has_value(), c.download) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AboutStatus,
    ::testing::Values(
        StatusCase{"newer", true, false, "stable", "0.4.0", 1, false, nullptr, nullptr, "有新版本 0.4.0", true},
        StatusCase{"checks off", false, false, "stable", "0.4.0", 1, false, nullptr, nullptr, "已是最新版本", false},
        StatusCase{"beta on stable", true, false, "beta", "0.4.0-beta.1", 1, false, nullptr, nullptr, "已是最新版本",
                   false},
        StatusCase{"beta on beta", true, true, "beta", "0.4.0-beta.1", 1, false, nullptr, nullptr,
                   "有新版本 0.4.0-beta.1", true},
        StatusCase{"older", true, false, "stable", "0.3.4", 1, false, nullptr, nullptr, "已是最新版本", false},
        StatusCase{"running", true, false, "stable", "0.4.0", 1, true, "x", nullptr, "正在检查…", true},
        StatusCase{"failed", true, false, nullptr, "", 0, false, "boom", nullptr, "检查失败：boom", false},
        StatusCase{"dev build", true, false, "stable", "9.0.0", 1, false, nullptr, "0.3.6-dev.2",
                   "本地开发版，不检查更新", false},
        StatusCase{"never checked", true, false, nullptr, "", 0, false, nullptr, nullptr, "", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace veltrana::panel
