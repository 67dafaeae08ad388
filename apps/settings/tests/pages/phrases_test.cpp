/*
 * Checks the phrases page: the one-line preview of a phrase, the messages sent by the rows and
 * buttons, and the edit card. The phrases come from TOML text read by the platform's own loader,
 * so rows appear as they would for a real config. The card needs both an editor and its field
 * states, which the tests set by hand before building a frame.
 */
#include "page_host.hpp"
#include "settings/config.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-testing/scratch.hpp"
#include "view/pages/phrases/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace pp = pages::phrases;

struct PhrasesPage : PageTest {
    veltrana::testing::ScratchDir dir;
    platform::config::Config config;
    Notice notice;
    std::optional<PhraseEditor> editor;
    std::map<TextFieldId, tessaline::text_field::TextFieldState> fields;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // The rows are numbered from 0 in this order. The second has neither weight nor enabled,
        // the third is switched off, and its text holds a real line break once TOML has read the
        // escape.
        load("[[custom_phrases]]\ncode = \"dz\"\ntext = \"北京市海淀区中关村大街 1 号\"\nweight = 20\n"
             "[[custom_phrases]]\ncode = \"yx\"\ntext = \"someone@example.com\"\n"
             "[[custom_phrases]]\ncode = \"qm\"\ntext = \"第一行\\n第二行\"\nenabled = false\n");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return pp::build(f, look, pp::PageState{config, notice, editor, fields}, m);
        };
        height = 1400;
    }
    void load(std::string_view text) {
        // Replaces the whole config, including phrases loaded before. Text that does not parse
        // stops here, before the result is dereferenced.
        auto loaded = platform::config::load_text(dir / "config.toml", text);
        ASSERT_TRUE(loaded) << text;
        config = std::move(*loaded);
    }
};

TEST(PhrasePreview, FirstLineCut) {
    // The limit is 24 characters, not bytes: 24 are shown whole, and 25 become the first 24 and an
    // ellipsis. A line break also brings the ellipsis, even with nothing after it, and a carriage
    // return before it is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"第一行\n第二行", "第一行…"},
        {"一行就完了\n", "一行就完了…"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四", "一二三四五六七八九十一二三四五六七八九十一二三四"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五", "一二三四五六七八九十一二三四五六七八九十一二三四…"},
        {"windows\r\nline", "windows…"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(pp::preview(text), shown) << text;
}

TEST_F(PhrasesPage, RowsAskForTheirChanges) {
    frame();
    click(ui::key::derive_indexed(0, "phrase-on", 2));
    click(ui::key::derive_indexed(0, "phrase-edit", 1));
    click(ui::key::derive(0, "add-phrase"));
    click(ui::key::derive(0, "import-phrases"));
    click(ui::key::derive(0, "export-phrases"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"toggle phrase 2", "open phrase 1", "open new phrase",
                                                    "import phrases", "export phrases"}));
}

TEST_F(PhrasesPage, EditCard) {
    editor = PhraseEditor{1, std::nullopt, true, true, std::string("这条在别处被改过了，没有保存；关掉再打开看看现在的样子")};
    // The card needs all three states: code, weight and text.
    fields[TextFieldId::PhraseCode] = config::single_line_state("yx");
    fields[TextFieldId::PhraseWeight] = config::single_line_state("10");
    tessaline::text_field::TextFieldState body = config::single_line_state("someone@example.com");
    // The state starts as a single-line one, so the phrase body has to be switched to several
    // lines.
    body.multiline = true;
    fields[TextFieldId::PhraseText] = body;
    frame();
    // Delete is recorded but not carried out, so the card stays up for the two clicks that follow.
    click(ui::key::derive(0, "phrase-delete"));
    click(ui::key::derive(0, "phrase-save"));
    click(ui::key::derive(0, "phrase-cancel"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"delete phrase", "save phrase", "close phrase"}));
    shoot("phrases-card.png");
    // Without its field states the card is not drawn.
    fields.erase(TextFieldId::PhraseText);
    frame();
    // The editor is still set here, so it is the missing text field alone that keeps the card
    // away.
    EXPECT_EQ(host.interaction().find_entry(ui::key::derive(0, "phrase-dialog")), nullptr);
}

TEST_F(PhrasesPage, Pictures) {
    notice.set("phrases-transfer", "新加 3 条，1 条已经有了");
    frame();
    shoot("phrases.png");
    // Empty text loads as a config with no phrases, which gives the picture of the empty list.
    load("");
    app->dark = true;
    frame();
    shoot("phrases-empty-dark.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
