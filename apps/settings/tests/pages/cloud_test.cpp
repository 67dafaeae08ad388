/*
 * Tests the cloud prediction page on two levels. Plain tests call its helpers directly: the texts
 * and neighbour values behind the steppers, and the rule that decides whether an API key can be
 * found. Fixture tests set config, notice, fields or the testing flag, call frame() to build the
 * page from them, click widgets by key and compare the lines gathered in app->said. Nothing here
 * writes a click's request back into config, so changed state needs a new frame() before the next
 * clicks.
 */
#include <cstdlib>

#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/interact/interaction.hpp"
#include "view/pages/cloud/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace cp = pages::cloud;

struct CloudPage : PageTest {
    platform::config::Config config;
    Notice notice;
    std::map<TextFieldId, tessaline::text_field::TextFieldState> fields;
    bool testing = false;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // Reads the members through this when it runs, so what a test changes after SetUp shows
        // once frame() is called.
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return cp::build(f, look, cp::PageState{config, notice, fields, testing}, m);
        };
        height = 1800;
        // A field without an entry is left out of the page, as FieldsWithoutDraftsShowTitlesOnly
        // checks for the API key.
        for (TextFieldId id : {TextFieldId::CloudBaseUrl, TextFieldId::CloudModel, TextFieldId::CloudApiKey}) {
            fields[id] = tessaline::text_field::TextFieldState{};
        }
        fields[TextFieldId::CloudBaseUrl].text = config.predict.base_url;
        fields[TextFieldId::CloudModel].text = config.predict.model;
    }
    ui::WidgetKey stepper_button(std::string_view key, std::string_view which) {
        return ui::key::derive(ui::key::derive(0, key), which);
    }
    // Clicks that a disabled control swallows.
    void try_click(ui::WidgetKey k) { (void)host.click_element(k); }
};

TEST(CloudSteps, TimingAndSlots) {
    tessaline::i18n::catalog::set_locale("en");
    // An empty optional means that button has no value to go to. debounce_ms moves by 100: 300
    // gives 200 and 400, while 100 has nothing below it and 10000 nothing above. A value out of
    // range is shown as it is and can only move back, so 50 offers 150. min_interval_ms moves by
    // 1000, but 1500 goes down to 1000, not to 500.
    const struct {
        const char* key;
        std::uint64_t value;
        const char* text;
        std::optional<std::int64_t> minus, plus;
    } timing[] = {
        {"debounce_ms", 50, "50 ms", std::nullopt, 150},
        {"debounce_ms", 100, "100 ms", std::nullopt, 200},
        {"debounce_ms", 300, "300 ms", 200, 400},
        {"debounce_ms", 10050, "10050 ms", 9950, std::nullopt},
        {"debounce_ms", 10000, "10000 ms", 9900, std::nullopt},
        {"min_interval_ms", 60000, "60000 ms", 59000, std::nullopt},
        {"min_interval_ms", 1500, "1500 ms", 1000, 2500},
        {"min_interval_ms", 0, "0 ms", std::nullopt, 1000},
    };
    for (const auto& c : timing) {
        const cp::Steps s = cp::timing_steps(c.key, c.value);
        EXPECT_EQ(s.text, c.text) << c.key << " " << c.value;
        EXPECT_EQ(s.minus, c.minus) << c.key << " " << c.value;
        EXPECT_EQ(s.plus, c.plus) << c.key << " " << c.value;
    }
    // Unlike the timings, a count above the limit is clamped before it is shown: 7 reads "4 slots"
    // and steps down to 3, not 6.
    const struct {
        std::uint64_t value;
        const char* text;
        std::optional<std::int64_t> minus, plus;
    } slots[] = {
        {0, "None", std::nullopt, 1}, {2, "2 slots", 1, 3}, {4, "4 slots", 3, std::nullopt}, {7, "4 slots", 3, std::nullopt},
    };
    for (const auto& c : slots) {
        const cp::Steps s = cp::slot_steps(c.value);
        EXPECT_EQ(s.text, c.text) << c.value;
        EXPECT_EQ(s.minus, c.minus) << c.value;
        EXPECT_EQ(s.plus, c.plus) << c.value;
    }
    // The locale belongs to the catalog and outlasts the test. A failed EXPECT does not return, so
    // this line is still reached.
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST(CloudKey, ResolvesLikeTheClient) {
    platform::config::PredictConfig p;
    // The environment is shared by the whole process, hence a variable name used by this test
    // alone, unset before and after the check that needs it.
    p.api_key_env = "VELTRANA_CLOUD_PAGE_TEST_KEY";
    ::unsetenv(p.api_key_env.c_str());
    EXPECT_FALSE(cp::key_resolves(p));
    p.api_key = "   ";
    EXPECT_FALSE(cp::key_resolves(p));
    ::setenv(p.api_key_env.c_str(), "sk-from-env", 1);
    EXPECT_TRUE(cp::key_resolves(p));
    ::unsetenv(p.api_key_env.c_str());
    // The variable is gone again, so this key has to come from config; blanks around it do not
    // matter, though blanks alone were no key.
    p.api_key = " sk-in-config ";
    EXPECT_TRUE(cp::key_resolves(p));
}

TEST_F(CloudPage, EveryControlWritesItsKey) {
    config.predict.enabled = true;
    config.predict.automatic = true;
    // Values at or past the limits leave one side of each timing stepper dead. The ten clicks
    // therefore give eight lines: the decrease at 50 and the increase at 60000 add none.
    config.predict.debounce_ms = 50;
    config.predict.min_interval_ms = 60000;
    config.predict.slots = 7;
    frame();
    click(ui::key::derive(0, "predict.enabled"));
    click(ui::key::derive(0, "predict.automatic"));
    try_click(stepper_button(cp::timing_key("debounce_ms"), "decrease"));
    click(stepper_button(cp::timing_key("debounce_ms"), "increase"));
    click(stepper_button(cp::timing_key("min_interval_ms"), "decrease"));
    try_click(stepper_button(cp::timing_key("min_interval_ms"), "increase"));
    click(stepper_button("slots", "decrease"));
    click(ui::key::derive(0, "predict.sentence"));
    click(ui::key::derive(0, "predict.vocabulary_translation"));
    click(ui::key::derive(0, "test-cloud"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set predict.enabled = false", "set predict.automatic = false",
                             "set predict.debounce_ms = 150", "set predict.min_interval_ms = 59000",
                             "set predict.slots = 3", "set predict.sentence = false",
                             "set predict.vocabulary_translation = true", "test cloud"}));
}

TEST_F(CloudPage, OffDisablesAllButEnable) {
    config.predict.enabled = false;
    frame();
    for (ui::WidgetKey k : {ui::key::derive(0, "predict.automatic"), stepper_button(cp::timing_key("debounce_ms"), "increase"),
                            stepper_button(cp::timing_key("min_interval_ms"), "increase"), stepper_button("slots", "increase"),
                            ui::key::derive(0, "predict.sentence"), ui::key::derive(0, "predict.vocabulary_translation")}) {
        try_click(k);
    }
    EXPECT_TRUE(app->said.empty());
    click(ui::key::derive(0, "predict.enabled"));
    EXPECT_EQ(app->said, std::vector<std::string>{"set predict.enabled = true"});

    // On but not automatic: only the pause waits.
    app->said.clear();
    config.predict.enabled = true;
    config.predict.automatic = false;
    frame();
    try_click(stepper_button(cp::timing_key("debounce_ms"), "increase"));
    click(stepper_button(cp::timing_key("min_interval_ms"), "increase"));
    // One step is 1000, so 4000 also pins the default interval to 3000.
    EXPECT_EQ(app->said, std::vector<std::string>{"set predict.min_interval_ms = 4000"});
}

TEST_F(CloudPage, RunningTestIsDisabledAndNoticeShows) {
    // Switched on so that the main switch cannot be the reason the test button stays silent.
    config.predict.enabled = true;
    testing = true;
    notice.set("cloud", "正在测试…");
    frame();
    try_click(ui::key::derive(0, "test-cloud"));
    EXPECT_TRUE(app->said.empty());
    shoot("cloud.png");
}

TEST_F(CloudPage, FieldsWithoutDraftsShowTitlesOnly) {
    fields.clear();
    frame();
    const auto key_field = ui::key::derive_indexed(0, "field", static_cast<std::uint64_t>(TextFieldId::CloudApiKey));
    EXPECT_EQ(host.interaction().find_entry(key_field), nullptr);
    // The subscript inserts a default state, and that entry alone is enough to bring the field
    // back.
    fields[TextFieldId::CloudApiKey] = {};
    frame();
    EXPECT_NE(host.interaction().find_entry(key_field), nullptr);
    fields.clear();
    app->dark = true;
    frame();
    shoot("cloud-dark-no-fields.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
