/*
 * Drives the clipboard panel from stored clips to painted pixels without opening a window. The
 * Screens fixture fills an App with five clips of set ages, shows it and gives a PanelView to a
 * Host; tests then send messages or input events and look at the App's state, the laid-out nodes
 * or the pixels of a frame. Pointer events and rect_of() depend on the last frame built, so shot()
 * comes before them. Plain tests beside these cover the helpers for times, palettes, preview
 * lines, file names and picture scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <fstream>

#include "clipboard_app/app.hpp"
#include "clipboard_app/picture.hpp"
#include "clipboard_app/text.hpp"
#include "clipboard_app/view/card.hpp"
#include "clipboard_app/view/code_preview.hpp"
#include "clipboard_app/view/palette.hpp"
#include "clipboard_app/view/panel.hpp"
#include "clipboard_app/view/panel_parts.hpp"
#include "clipboard_app/view/relative_time.hpp"
#include "clipboard_app/view/search_bar.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app::view {
namespace {

using clipboard::ClipContent;

// Local dates in UTC for the length of a test.
class InUtc : public ::testing::Test {
protected:
    void SetUp() override {
        // The C library takes up a changed TZ when tzset() is called, so the two go together.
        env_.set("TZ", "UTC");
        ::tzset();
        // The catalog's locale is shared by the whole process, so each test sets it again in case
        // an earlier one left it on "en".
        tessaline::i18n::catalog::set_locale("zh-Hans");
    }
    void TearDown() override { ::tzset(); }
    veltrana::testing::ScopedEnv env_;
};

// 2026-03-10 00:00:00 UTC.
constexpr std::int64_t march_10 = 1'773'100'800'000;
// Times are in milliseconds, like the clock the App is given.
constexpr std::int64_t minute = 60'000;
constexpr std::int64_t hour = 60 * minute;

TEST_F(InUtc, RelativeTimes) {
    struct Case {
        std::int64_t now, item;
        std::string shown;
    };
    // Under a minute, or in the future, an item reads as just now; under an hour it shows minutes,
    // rounded down, so 59 min 59.999 s gives 59. After that the local calendar day decides: hours
    // on the same day, then yesterday and the day before, then month and day, with the year once
    // it differs. March 10 is day 69 of 2026, so 70 days back is 2025-12-30.
    const std::vector<Case> cases = {
        {march_10 + 12 * hour, march_10 + 12 * hour - 59'999, "刚刚"},
        {march_10 + 12 * hour, march_10 + 12 * hour - 60'000, "1 分钟前"},
        {march_10 + 12 * hour, march_10 + 12 * hour + 5'000, "刚刚"},
        {march_10 + 12 * hour, march_10 + 11 * hour + 1, "59 分钟前"},
        // 00:10 to 23:50 on one day: hours.
        {march_10 + 23 * hour + 50 * minute, march_10 + 10 * minute, "23 小时前"},
        // 23:50 to 00:55 the next day: yesterday, though barely an hour.
        {march_10 + 24 * hour + 55 * minute, march_10 - 10 * minute + 24 * hour, "昨天"},
        {march_10 + 24 * hour + 55 * minute, march_10 - 10 * minute, "前天"},
        {march_10 + 12 * hour, march_10 - 3 * 24 * hour, "03-07"},
        {march_10 + 12 * hour, march_10 - 70 * 24 * hour, "2025-12-30"},
    };
    for (const Case& c : cases) EXPECT_EQ(relative_time(c.now, c.item), c.shown) << c.shown;
    tessaline::i18n::catalog::set_locale("en");
    // The item is from 23:55 of the day before, yet it shows minutes: the one-hour rule comes
    // before the calendar day.
    EXPECT_EQ(relative_time(march_10, march_10 - 5 * minute), "5 min ago");
    EXPECT_EQ(relative_time(march_10, march_10), "Just now");
}

// Sync switched on, its service kept on loopback: no discovery, no scan.
void start_loopback_sync(App& app) {
    // The callback adjusts the configuration of a service that start_sync() sets up, so it has to
    // be installed before that call.
    app.link().set_configure([](clipboard_sync::SyncConfig& c) {
        c.discovery = false;
        c.system_mdns = false;
        c.nearby_scan = false;
        c.interfaces = [] { return std::vector<clipboard_sync::InterfaceAddress>{}; };
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        c.listen = clipboard_sync::SocketAddress::v4(127, 0, 0, 1, 0);
    });
    clipboard::ClipboardSettings settings = app.settings();
    settings.sync_enabled = true;
    app.link().start_sync(settings);
    // ASSERT_ needs a function returning void, and it leaves only this helper: a calling test goes
    // on, marked as failed.
    ASSERT_TRUE(app.link().running());
}

// Stands in for the work on other programs and counts the requests instead. Both ways of copying
// share one counter, and giving the focus back is not counted.
struct NoJobs final : Jobs {
    void paste(system::ItemContent, system::WindowId) override { ++pastes; }
    void copy_and_refocus(system::ItemContent, system::WindowId) override { ++copies; }
    void refocus(system::WindowId) override {}
    void copy(system::ItemContent) override { ++copies; }
    int pastes = 0, copies = 0;
};

// The panel's frames, written as PNGs when VELTRANA_CLIPBOARD_PNG_DIR names
// a folder, to be looked at.
class Screens : public InUtc {
protected:
    void SetUp() override {
        // The time zone and the locale come first, as the clips and the view below are made under
        // them.
        InUtc::SetUp();
        // The desktop's programs and icons are the scratch folder's: gedit
        // has an entry whose icon is a two-colour SVG, nothing else has one.
        env_.set("HOME", (dir_ / "home").string());
        env_.set("XDG_DATA_HOME", (dir_ / "home/share").string());
        env_.set("XDG_CONFIG_HOME", (dir_ / "home/config").string());
        env_.set("XDG_DATA_DIRS", (dir_ / "share").string());
        veltrana::testing::write_text(dir_ / "share/applications/org.gnome.gedit.desktop",
                                      "[Desktop Entry]\nType=Application\nExec=gedit %U\nIcon=org.gnome.gedit\n");
        // The index is what makes the icon's folder part of the theme. A scalable folder from 8 to
        // 512 lets the one SVG serve the sizes in between.
        veltrana::testing::write_text(dir_ / "share/icons/hicolor/index.theme",
                                      "[Icon Theme]\nDirectories=scalable/apps\n[scalable/apps]\nSize=128\nMinSize=8\n"
                                      "MaxSize=512\nType=Scalable\n");
        veltrana::testing::write_text(
            dir_ / "share/icons/hicolor/scalable/apps/org.gnome.gedit.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' rx='3' "
            "fill='#E0301E'/><rect x='4' y='4' width='8' height='8' fill='#FFFFFF'/></svg>");
        auto store = clipboard::store::Store::open(dir_.path() / "history.db", 1000);
        ASSERT_TRUE(store);
        jobs_ = std::make_shared<NoJobs>();
        // The App gets a function that reads now_ and not a fixed time. That is how copy() can
        // give a clip its age.
        app_ = std::make_unique<App>(RunInput{std::move(*store), dir_.path() / "history.db", {}, std::nullopt},
                                     [this] { return now_; }, jobs_);
        now_ = march_10 + 9 * hour;
        // The clips go in from oldest to newest, and the list shows the newest first. Row 0 is
        // therefore the gedit text, row 1 the picture, row 2 the code, row 3 the link and row 4
        // the thunderbird text; tests below rely on these rows.
        copy(ClipContent::from_text("会议改到周四下午三点，地点不变。", "/usr/bin/thunderbird", {}), 3 * 24 * hour);
        copy(ClipContent::from_text("https://veltrana.org/docs/clipboard", "/usr/lib/firefox/firefox", {}), 26 * hour);
        copy(ClipContent::from_text("for (int i = 0; i < n; ++i) {\n    total += values[i];\n}\n", "/usr/bin/code", {}),
             3 * hour);
        // Four bytes a pixel, each 0x60, which makes a half-transparent grey.
        auto picture = picture::encode(320, 200, std::string(320 * 200 * 4, '\x60'));
        ASSERT_TRUE(picture);
        copy(ClipContent::from_image(picture->png, picture->thumbnail, "/usr/bin/gimp"), 5 * minute);
        copy(ClipContent::from_text("岚栖输入法：剪贴板历史面板的第一张卡片", "/usr/bin/gedit", {}), 20'000);
        // The panel starts hidden and this shows it. A further Toggle would hide it again.
        app_->handle(Toggle{std::nullopt, 0, {0, 0, 1280, 720}, 1});
        auto library = tessaline::FontLibrary::load("zh-CN");
        ASSERT_TRUE(library) << library.error().describe();
        auto view = std::make_unique<PanelView>(*app_, [this] { return now_; });
        // Taken before the move below: the host owns the view, and this pointer only borrows it.
        view_ = view.get();
        host_ = std::make_unique<tessaline::host::Host>(std::move(view), std::move(*library));
    }
    // Sets the clock back while the App handles the clip, so that it is stamped ago milliseconds
    // in the past, and then restores the clock. A clip older than those already stored would not
    // land in row 0.
    void copy(const ClipContent& content, std::int64_t ago) {
        const std::int64_t was = now_;
        now_ = was - ago;
        app_->handle(Captured{content});
        now_ = was;
    }
    // Builds the frame; writes it when asked to.
    void shot(const std::string& name, std::uint32_t width = 1280, float scale = 1) {
        auto frame = host_->build_frame(scale, width, 360, std::chrono::steady_clock::now());
        ASSERT_TRUE(frame) << frame.error().describe();
        auto pixmap = tessaline::host::Host::window_region(*frame);
        ASSERT_TRUE(pixmap);
        EXPECT_EQ(pixmap->width(), width);
        const char* dir = std::getenv("VELTRANA_CLIPBOARD_PNG_DIR");
        // The folder has to exist already, as an ofstream does not create it, and a failed write
        // is not reported.
        if (dir) std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << tessaline::image::encode_png(*pixmap);
    }

    // Members are destroyed in reverse order, so the folder outlives the App and its open
    // database.
    veltrana::testing::ScratchDir dir_;
    std::int64_t now_ = 0;
    std::shared_ptr<NoJobs> jobs_;
    // Declared before the host, whose view holds a reference to it, so that the App is destroyed
    // after the view.
    std::unique_ptr<App> app_;
    PanelView* view_ = nullptr;
    std::unique_ptr<tessaline::host::Host> host_;
};

// The laid-out text nodes of one frame of the panel, with where they are.
struct LaidText {
    std::string text;
    tessaline::TextStyle style;
    // Relative to the root of the panel, in layout units.
    tessaline::Rect rect;
};
// Builds a scene of its own from the host's interaction state and fonts, so hovering and focus
// show in it as they would in a frame. Nothing is painted, and the width has to be passed again if
// the test uses one other than 1280.
std::vector<LaidText> laid_texts(PanelView& view, tessaline::host::Host& host, std::uint32_t width = 1280) {
    tessaline::ui::FrameScene f(host.interaction());
    auto root = view.view(f, 1.0f, width, 360);
    // ASSERT_ cannot be used in a function that returns a value, so the failure is recorded here
    // and the empty result follows.
    EXPECT_TRUE(root);
    if (!root) return {};
    // Tips and menus become part of the tree here; after the layout it would be too late for them
    // to get a place.
    EXPECT_TRUE(f.attach_overlays(*root));
    EXPECT_TRUE(f.scene.compute_layout(*root, host.fonts()));
    std::vector<LaidText> out;
    for (std::uint32_t slot = 0; slot < f.scene.tree().size(); ++slot) {
        // The slots are walked by number and looked up with the root's version. Those without a
        // visual, or not below the root, are passed over.
        const tessaline::NodeId id = tessaline::NodeId::make(slot, root->version());
        const auto* visual = f.scene.visual(id);
        if (!visual) continue;
        const auto rect = f.scene.offset_to_ancestor(id, *root);
        if (!rect) continue;
        // A label can be held as plain text or as coloured spans; code lines need the second form.
        if (const auto* t = std::get_if<tessaline::Content::Text>(&visual->content.value))
            out.push_back({t->text, t->style, *rect});
        else if (const auto* t = std::get_if<tessaline::Content::Spans>(&visual->content.value))
            out.push_back({t->text, t->style, *rect});
    }
    return out;
}

// Where the element of `key` was laid out in the last frame.
tessaline::Rect rect_of(tessaline::host::Host& host, tessaline::ui::WidgetKey key) {
    const tessaline::ui::KeyedNode* e = host.interaction().find_entry(key);
    EXPECT_TRUE(e);
    // An unknown key gives an empty rectangle, so the test fails at the check above and does not
    // read through a null pointer.
    return e ? e->rect : tessaline::Rect{};
}

// Where the pictures of one frame are laid out.
std::vector<tessaline::Rect> laid_pictures(PanelView& view, tessaline::host::Host& host, std::uint32_t width = 1280) {
    // Unlike laid_texts() this attaches no overlays, so a picture in one would not be found.
    tessaline::ui::FrameScene f(host.interaction());
    auto root = view.view(f, 1.0f, width, 360);
    EXPECT_TRUE(root);
    if (!root) return {};
    EXPECT_TRUE(f.scene.compute_layout(*root, host.fonts()));
    std::vector<tessaline::Rect> out;
    for (std::uint32_t slot = 0; slot < f.scene.tree().size(); ++slot) {
        const tessaline::NodeId id = tessaline::NodeId::make(slot, root->version());
        const auto* visual = f.scene.visual(id);
        const auto rect = f.scene.offset_to_ancestor(id, *root);
        if (!visual || !rect) continue;
        // A picture is a box filled with an image. The results follow the slot order, which a test
        // below relies on to have the newest card's picture first.
        if (const auto* box = std::get_if<tessaline::BoxContent>(&visual->content.value);
            box && std::holds_alternative<tessaline::Fill::Image>(box->fill.value))
            out.push_back(*rect);
    }
    return out;
}

TEST_F(Screens, HistorySearchAndEditor) {
    ASSERT_EQ(app_->items().size(), 5u);
    shot("panel-history");
    // Only the link contains this word; the other clips do not.
    app_->handle_message(message::SearchText{"veltrana"});
    EXPECT_EQ(app_->items().size(), 1u);
    shot("panel-search");
    app_->handle_message(message::SearchText{"没有这个"});
    shot("panel-no-results");
    app_->handle_message(message::SearchText{""});
    // Row 0 is a text clip, and action 2 of its menu opens the editor. The empty search before
    // this has brought all the rows back.
    app_->handle_message(message::OpenMenu{0, 0, 0});
    app_->handle_message(message::MenuAction{2});
    ASSERT_TRUE(app_->editor());
    shot("panel-editor");
    app_->handle_message(message::CancelEdit{});
    app_->handle_message(message::OpenMenu{2, 500, 120});
    shot("panel-menu");
    app_->handle_message(message::CloseMenu{});
    app_->handle_message(message::OpenDevices{});
    shot("panel-devices");
    app_->handle_message(message::BeginPairing{""});
    shot("panel-pairing");
    // Escape on the devices page goes back to the list; the panel stays.
    app_->handle_message(message::HidePanel{});
    EXPECT_FALSE(app_->devices_open());
    EXPECT_TRUE(app_->visible());
    view_->set_dark(true);
    // The view was changed directly and not through an event, so the host has to be told to build
    // it again.
    host_->state_changed = true;
    shot("panel-dark");
}

TEST_F(InUtc, PairedDevicesSayWhetherTheyAreReachable) {
    using clipboard_sync::ContactState;
    const std::int64_t now = march_10 + 12 * hour;
    // The time of the last contact is shown only for a device that cannot be reached: the first
    // row has one too, but its caption leaves it out.
    const struct {
        ContactState state;
        std::optional<std::int64_t> last_seen;
        std::string caption;
    } cases[] = {
        {ContactState::Connected, now - 1000, "已连接"},
        {ContactState::Connecting, std::nullopt, "正在连接…"},
        {ContactState::Unreachable, std::nullopt, "连不上"},
        {ContactState::Unreachable, now - 5 * minute, "连不上 · 上次同步：5 分钟前"},
    };
    for (const auto& c : cases) {
        clipboard_sync::PairedDevice device;
        device.peer.last_seen = c.last_seen;
        device.state = c.state;
        EXPECT_EQ(contact_caption(device, now), c.caption);
    }
}

TEST_F(Screens, ASecondaryPressOnACardOpensItsMenuWhereThePointerIs) {
    namespace in = tessaline::ui::input;
    shot("panel-cards");
    // The second card from the left, below its header.
    host_->handle_event(in::PointerMoved{330, 200});
    host_->handle_event(in::SecondaryPressed{});
    ASSERT_TRUE(app_->context_menu());
    EXPECT_EQ(app_->context_menu()->row, 1u);
    EXPECT_EQ(app_->context_menu()->x, 330);
    EXPECT_EQ(app_->context_menu()->y, 200);
    // Opening the menu also selects the card, so the menu's actions and the highlight refer to the
    // same item.
    EXPECT_EQ(app_->selected(), 1u);
    shot("panel-card-menu");
}

TEST_F(Screens, AClickOnAFilterDoesNotPasteDownAndEnterPasteTheNextCard) {
    namespace in = tessaline::ui::input;
    using tessaline::ui::Key;
    shot("panel-filter");  // the search field has the focus
    // The "文本" chip: the field gives up the focus, and nothing is pasted.
    const tessaline::Rect chip = rect_of(*host_, filter_key(clipboard::store::KindFilter::Text));
    host_->handle_event(in::PointerMoved{chip.x + chip.width / 2, chip.y + chip.height / 2});
    host_->handle_event(in::PointerPressed{});
    host_->handle_event(in::PointerReleased{});
    // Pasting hides the panel, so a panel still visible shows that the click did not reach a card.
    EXPECT_TRUE(app_->visible());
    EXPECT_EQ(app_->filter(), clipboard::store::KindFilter::Text);
    // The filter changed the list, and the keys below go to the cards of this new frame.
    shot("panel-filter-text");
    host_->handle_event(in::KeyPressed{{Key::Down}});
    EXPECT_EQ(app_->selected(), 1u);
    // Up goes back to the first card, so the second Down ends at 1 again and not at 2.
    host_->handle_event(in::KeyPressed{{Key::Up}});
    host_->handle_event(in::KeyPressed{{Key::Down}});
    EXPECT_EQ(app_->selected(), 1u);
    host_->handle_event(in::KeyPressed{{Key::Enter}});
    // Enter pastes the selected card, and the panel hides with it.
    EXPECT_FALSE(app_->visible());
}

TEST_F(Screens, EscapeStepsBackWhereverTheFocusIs) {
    namespace in = tessaline::ui::input;
    using tessaline::ui::Key;
    // The devices button is only there while sync runs.
    start_loopback_sync(*app_);
    shot("panel-escape");
    // The devices button takes the press, and the search field the focus
    // no more; Escape still leaves the devices page, then the panel.
    const tessaline::Rect button = rect_of(*host_, tessaline::ui::key::Builder(0).text("open-devices").finish());
    host_->handle_event(in::PointerMoved{button.x + button.width / 2, button.y + button.height / 2});
    host_->handle_event(in::PointerPressed{});
    host_->handle_event(in::PointerReleased{});
    ASSERT_TRUE(app_->devices_open());
    // Builds the devices page, so that Escape is handled by the page now shown and not by the
    // list.
    shot("panel-escape-devices");
    host_->handle_event(in::KeyPressed{{Key::Escape}});
    EXPECT_FALSE(app_->devices_open());
    EXPECT_TRUE(app_->visible());
    shot("panel-escape-list");
    host_->handle_event(in::KeyPressed{{Key::Escape}});
    EXPECT_FALSE(app_->visible());
}

TEST_F(Screens, AFilesCardListsItsNamesAndTotalSize) {
    // A long name, a folder with a trailing slash and a short name. The short one can be found in
    // the layout by its full text.
    const std::vector<std::string> paths{"/home/lan/文档/季度报告-二〇二六年第四季度-最终版本.pdf",
                                         "/home/lan/图片/", "/home/lan/notes.txt"};
    app_->handle(Captured{ClipContent::from_files(paths, "", "/usr/bin/nautilus", 1'234'567)});
    // Searching again with an empty query lists the history anew, with the clip just captured in
    // front.
    app_->handle_message(message::SearchText{""});
    ASSERT_EQ(app_->items().front().kind, clipboard::ClipKind::Files);
    EXPECT_EQ(app_->details().at(app_->items().front().id), "1.2 MB");
    shot("panel-files");
    // The count of paths and their total size in the footer, below the names.
    const auto laid = laid_texts(*view_, *host_);
    const auto find = [&](const std::string& t) {
        return std::find_if(laid.begin(), laid.end(), [&](const LaidText& l) { return l.text == t; });
    };
    // "1" is the position shown in the first card's footer. It marks the line on which the size
    // has to stand.
    const auto size = find("3 项 · 1.2 MB"), notes = find("notes.txt"), first = find("1");
    ASSERT_NE(size, laid.end());
    ASSERT_NE(notes, laid.end());
    ASSERT_NE(first, laid.end());
    EXPECT_GT(size->rect.y, notes->rect.y + notes->rect.height);
    // The middles are compared because two texts of different height can share a line without
    // having the same top.
    EXPECT_FLOAT_EQ(size->rect.y + size->rect.height / 2, first->rect.y + first->rect.height / 2);
    EXPECT_EQ(notes->style.weight, 500);
    // A trailing line break adds no path; without the total size the
    // count stands alone.
    for (const std::string paths : {"/a\n/b\n/c\n", "/d\n/e\n/f"}) {
        // Filled in by hand, without from_files(), so that no total size comes with it.
        ClipContent files;
        files.text = paths;
        files.kind = clipboard::ClipKind::Files;
        files.source = "/usr/bin/nautilus";
        app_->handle(Captured{files});
        app_->handle_message(message::SearchText{""});
        ASSERT_EQ(app_->items().front().text, paths);
        const auto now = laid_texts(*view_, *host_);
        EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](const LaidText& l) { return l.text == "3 项"; })) << paths;
    }
}

TEST_F(Screens, ALongProgramNameEndsInAnEllipsisAndCodeLinesKeepTheCardsPadding) {
    // The program's name is the last part of the source path. This one is too long for the header
    // of a card 260 wide.
    const std::string program = "VeltranaExtraordinarilyLongProgramNameForTesting";
    const std::string line = "if (first_condition && second_condition || third_condition) { do_something_long(); }";
    copy(ClipContent::from_text(line + "\n    return 0;\n}\n", "/opt/tools/bin/" + program, {}), 1000);
    app_->handle_message(message::SearchText{""});
    // The kind is worked out from the text, so this guards the rest of the test: a plain text card
    // has no code lines to measure.
    ASSERT_EQ(app_->items().front().kind, clipboard::ClipKind::Code);
    shot("panel-long-names");
    const auto texts = laid_texts(*view_, *host_);
    const auto find = [&](const std::string& t) {
        return std::find_if(texts.begin(), texts.end(), [&](const LaidText& l) { return l.text == t; });
    };
    const auto name = find(program);
    const auto code = find(line);
    ASSERT_NE(name, texts.end());
    ASSERT_NE(code, texts.end());
    // The first card: its body's text starts 10 px inside, the card is 260 wide.
    const float card_left = code->rect.x - 10, card_right = card_left + 260;

    // The name keeps inside the header's padding, after the kind, and what
    // is drawn of it is its start and "…".
    EXPECT_TRUE(name->style.ellipsize);
    // The half pixel allows for rounding in the layout.
    EXPECT_LE(name->rect.x + name->rect.width, card_right - 10 + 0.5f);
    EXPECT_GT(name->rect.x, card_left + 10);
    // The node keeps the full name, and shortening happens when it is drawn. The same function is
    // therefore called with the node's width to see what is painted.
    const std::string drawn = tessaline::text::ellipsize(host_->fonts(), name->text, name->style, name->rect.width);
    EXPECT_LT(drawn.size(), program.size());
    EXPECT_EQ(drawn.substr(0, 8), program.substr(0, 8));
    // The ellipsis takes three bytes in UTF-8.
    EXPECT_EQ(drawn.substr(drawn.size() - 3), "…");

    // Nothing of the long line is painted in the card's right padding.
    auto frame = host_->build_frame(1.0f, 1280, 360, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame);
    auto pixmap = tessaline::host::Host::window_region(*frame);
    ASSERT_TRUE(pixmap);
    const auto y0 = static_cast<std::uint32_t>(code->rect.y), y1 = static_cast<std::uint32_t>(code->rect.y + code->rect.height);
    // A sample from the left padding at the height of the code, 4 px inside the card where the
    // text starts at 10, gives the bare card colour.
    const auto blank = pixmap->pixel(static_cast<std::uint32_t>(card_left + 4), y0 + 2);
    int inked = 0;
    // The strip runs from 9 to 4 px inside the right edge: within the padding of 10, and short of
    // the card's border.
    for (std::uint32_t y = y0; y < y1; ++y)
        for (auto x = static_cast<std::uint32_t>(card_right - 9); x < static_cast<std::uint32_t>(card_right - 3); ++x)
            inked += pixmap->pixel(x, y) != blank;
    EXPECT_EQ(inked, 0);
}

TEST(Palette, AppearanceAccentPairAndBackdrop) {
    using tessaline::Color;
    const Color a = Color::rgba(0x00, 0x5F, 0xB8), b = Color::rgba(0x60, 0xCD, 0xFF);
    // A pair packs two colours into one number: the accent for the light appearance in the low 32
    // bits, the one for the dark appearance in the high 32.
    const std::uint64_t pair = std::uint64_t{a.value} | std::uint64_t{b.value} << 32;
    struct Case {
        bool dark, backdrop;
        Color accent, on_accent, background, surface, keyword;
    };
    // The backdrop changes nothing but the background's alpha, 0xC8 with it and 0xFF without. The
    // other colours follow the appearance alone, which is why the rows cross the two switches.
    const Case cases[] = {
        {false, false, a, Color::rgba(0xFF, 0xFF, 0xFF), Color::rgba(0xF3, 0xF3, 0xF3, 0xFF),
         Color::rgba(0xFB, 0xFB, 0xFB), Color::rgba(0x77, 0x3A, 0xB5)},
        {true, true, b, Color::rgba(0, 0, 0), Color::rgba(0x20, 0x20, 0x20, 0xC8), Color::rgba(0x2B, 0x2B, 0x2B),
         Color::rgba(0xC5, 0x8A, 0xF9)},
        {false, true, a, Color::rgba(0xFF, 0xFF, 0xFF), Color::rgba(0xF3, 0xF3, 0xF3, 0xC8),
         Color::rgba(0xFB, 0xFB, 0xFB), Color::rgba(0x77, 0x3A, 0xB5)},
        {true, false, b, Color::rgba(0, 0, 0), Color::rgba(0x20, 0x20, 0x20, 0xFF), Color::rgba(0x2B, 0x2B, 0x2B),
         Color::rgba(0xC5, 0x8A, 0xF9)},
    };
    for (const Case& c : cases) {
        const Palette p = palette(c.dark, pair, c.backdrop);
        EXPECT_EQ(p.accent.value, c.accent.value) << c.dark;
        EXPECT_EQ(p.on_accent.value, c.on_accent.value) << c.dark;
        EXPECT_EQ(p.background.value, c.background.value) << c.dark << c.backdrop;
        EXPECT_EQ(p.surface.value, c.surface.value) << c.dark;
        EXPECT_EQ(p.code_keyword.value, c.keyword.value) << c.dark;
    }
    // These colours do not come from the accent, so a pair of 0 is enough to ask for them.
    EXPECT_EQ(palette(false, 0, false).text.value, Color::rgba(0, 0, 0, 0xE4).value);
    EXPECT_EQ(palette(true, 0, false).shadow.value, Color::rgba(0, 0, 0, 0x5A).value);
    // The code card's colours are the palette's.
    EXPECT_EQ(code_colour(code::HighlightKind::Number, true).value, palette(true, 0, false).code_number.value);
}

TEST(Palette, TheDesktopAccentGivesADarkerShadeForLightAndALighterOneForDark) {
    using tessaline::Color;
    const auto rgb = [](std::uint32_t v) { return Color::rgba(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF); };
    struct Case {
        std::uint32_t desktop, light, dark;
    };
    // Where no further darkening is needed, the light shade is nine tenths of each channel: in
    // 0xE01B24, 0xE0 = 224 becomes 202 = 0xCA. Black shows the lower end of the dark shades: it is
    // raised to the grey 0xA6 = 166, about 65 percent of the way to white.
    const Case cases[] = {
        // Windows' blue: near its own shades #0067C0 and #4CC2FF.
        {0x0078D4, 0x006CBF, 0x4DB2FF},
        // A pale accent is darkened until white labels read on it.
        {0xFFD700, 0x806B00, 0xFFE34D},
        {0xFFFFFF, 0x737373, 0xFFFFFF},
        // A deep one is lightened until black labels read on it.
        {0x0000FF, 0x0000E6, 0x6666FF},
        {0x000000, 0x000000, 0xA6A6A6},
        {0xE01B24, 0xCA1820, 0xEC6066},
        {0x3A944A, 0x348543, 0x7FCD8D},
    };
    for (const Case& c : cases) {
        const std::uint64_t pair = accent_pair(rgb(c.desktop));
        EXPECT_EQ(palette(false, pair, false).accent, rgb(c.light)) << std::hex << c.desktop;
        EXPECT_EQ(palette(true, pair, false).accent, rgb(c.dark)) << std::hex << c.desktop;
        // The ratio is taken against the label colour the palette itself gives, since that is what
        // is drawn on the accent.
        EXPECT_GE(contrast(palette(false, pair, false).accent, palette(false, pair, false).on_accent), 4.5);
        EXPECT_GE(contrast(palette(true, pair, false).accent, palette(true, pair, false).on_accent), 4.5);
    }
    EXPECT_EQ(accent_pair_or_default(std::nullopt), default_accent_pair());
    EXPECT_EQ(accent_pair_or_default(rgb(0x0078D4)), accent_pair(rgb(0x0078D4)));
    // A desktop without an accent gets the blue pair, on both appearances.
    EXPECT_EQ(palette(false, default_accent_pair(), false).accent, rgb(0x0067C0));
    EXPECT_EQ(palette(true, default_accent_pair(), false).accent, rgb(0x4CC2FF));
    // The top of the scale, with black and white as luminance 0 and 1: (1 + 0.05) / (0 + 0.05) =
    // 21.
    EXPECT_DOUBLE_EQ(contrast(rgb(0xFFFFFF), rgb(0)), 21.0);
}

TEST_F(Screens, PrimaryButtonsTakeTheAccentOfThePair) {
    const tessaline::Color light = tessaline::Color::rgba(0x00, 0x5F, 0xB8);
    view_->set_accent_pair(std::uint64_t{light.value} | std::uint64_t{tessaline::Color::rgba(0x60, 0xCD, 0xFF).value} << 32);
    // As with the dark switch, the pair is set past the host, so the rebuild has to be asked for.
    host_->state_changed = true;
    shot("panel-accent");
    auto frame = host_->build_frame(1.0f, 1280, 360, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame);
    auto pixmap = tessaline::host::Host::window_region(*frame);
    ASSERT_TRUE(pixmap);
    // The selected card's border is drawn in the accent.
    bool found = false;
    // Looks below the bar and no further right than the first card, which is the selected one, and
    // stops at the first match. The pixmap holds premultiplied colours, so the accent is converted
    // before comparing.
    for (std::uint32_t y = 40; y < 360 && !found; ++y)
        for (std::uint32_t x = 0; x < 260 && !found; ++x) found = pixmap->pixel(x, y) == light.premultiplied();
    EXPECT_TRUE(found);
}

TEST(FilesPreview, NamesOfTheFirstSixteenPaths) {
    // A path that ends in a slash or in ".." has no last name and is shown whole, as "/" is.
    // Backslashes separate too, and the "\r" of a Windows line end is dropped. An empty line in
    // the middle keeps its empty name, but a final line break adds none.
    const struct {
        std::string paths;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}},
        {"/home/a/报告.pdf\n/home/a/photos/\n/\n/home/a/..\nC:\\Users\\a\\x.txt\r\n",
         {"报告.pdf", "/home/a/photos/", "/", "/home/a/..", "x.txt"}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(file_names(c.paths), c.names) << c.paths;
    std::string many;
    for (int i = 0; i < 30; ++i) many += "/tmp/f" + std::to_string(i) + "\n";
    // 30 paths go in; the preview stops at 16.
    EXPECT_EQ(file_names(many).size(), 16u);
}

TEST(CodePreview, LinesAreColouredByTheHighlighterAndBounded) {
    using K = code::HighlightKind;
    using Span = CodeLine::Span;
    // Spans give the start and the exclusive end within the line as shown: in "int x = 1;" the
    // digit is at 8, so its span is 8 to 9. Offsets count after tabs are expanded, so "if" behind
    // a tab is at 4 to 6.
    const struct {
        std::string text;
        std::vector<CodeLine> lines;
    } cases[] = {
        {"", {}},
        {"int x = 1;\n", {{"int x = 1;", {Span{0, 3, K::Keyword}, Span{8, 9, K::Number}}}}},
        // Tabs become four spaces; "\r\n" ends a line; an empty line stays.
        {"\tif\r\n\nx", {{"    if", {Span{4, 6, K::Keyword}}}, {"", {}}, {"x", {}}}},
        // A comment running over two lines colours both.
        {"/* a\nb */ 2", {{"/* a", {Span{0, 4, K::Comment}}}, {"b */ 2", {Span{0, 4, K::Comment}, Span{5, 6, K::Number}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(code_lines(c.text), c.lines) << c.text;

    // At most 16 lines of at most 400 characters, whatever the size.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "x\n";
    EXPECT_EQ(code_lines(many).size(), 16u);
    const std::string wide(100'000, 'y');
    const auto one = code_lines(wide);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text.size(), 400u);
    // Characters, not bytes, and never half of one.
    const auto cjk = code_lines(std::string(30'000, ' ') + "中");
    EXPECT_EQ(cjk[0].text.size(), 400u);
    // 0xE4 opens a three-byte UTF-8 sequence that never continues, so this is malformed text. It
    // must still come back as a single line.
    EXPECT_EQ(code_lines("\t" + std::string(500, '\xE4')).size(), 1u);
    // std::string can repeat a single byte only, so a character of three bytes is appended in a
    // loop.
    const auto han = code_lines([] {
        std::string s;
        for (int i = 0; i < 500; ++i) s += "汉";
        return s;
    }());
    // 400 characters of three bytes each: the limit counts characters, so the line keeps 1,200
    // bytes.
    EXPECT_EQ(han[0].text.size(), 400u * 3);
}

TEST_F(Screens, TheHeldHotKeyIsNotTypedAndLeftRightWalkTheCardsOfAnEmptyField) {
    namespace in = tessaline::ui::input;
    using tessaline::ui::Key;
    // The lambda below reads this by reference, so a step can release the key by changing it.
    bool held = true;
    app_->set_key_state([&](std::uint32_t key) { return held && key == 'v'; });
    // Opened again by the hot key, its "v" still down.
    app_->handle(Toggle{std::nullopt, 0, {0, 0, 1280, 720}, 1});
    app_->handle(Toggle{std::uint32_t{'v'}, 0, {0, 0, 1280, 720}, 1});
    ASSERT_TRUE(app_->visible());
    shot("panel-keys");  // the search field takes the focus
    const auto key = [&](Key k) { host_->handle_event(in::KeyPressed{{k}}); };
    // Does what a keyboard does: the key press first, then the committed text. A held hot key has
    // to be dropped in both forms, or its letter would end up in the query.
    const auto type = [&](const std::string& text) {
        key(Key::character(text));
        host_->handle_event(in::Text{{tessaline::ui::TextInputKind::Commit, text}});
    };
    // Table: the input, whether the hot key is down, the query and the
    // selection after it.
    const struct {
        // A function and not a key, since some steps type and others only press. The steps build
        // on one another: the selection of 2 needs the Right before it.
        std::function<void()> input;
        bool held;
        std::string query;
        std::size_t selected;
    } steps[] = {
        {[&] { type("v"); }, true, "", 0},           // the repeat of the held key
        {[&] { key(Key::Right); }, true, "", 0},     // still held: dropped too
        {[&] { key(Key::Right); }, false, "", 1},    // released: the next card
        {[&] { key(Key::Right); }, false, "", 2},
        {[&] { key(Key::Left); }, false, "", 1},
        {[&] { type("v"); }, false, "v", 0},         // typed now; the search selects the first
        {[&] { key(Key::Right); }, false, "v", 0},   // with a query Right moves the caret
    };
    int n = 0;
    for (const auto& step : steps) {
        // Set before the input runs, because the key's state is asked for while the event is
        // handled.
        held = step.held;
        step.input();
        EXPECT_EQ(app_->query(), step.query) << n;
        EXPECT_EQ(app_->selected(), step.selected) << n;
        ++n;
    }
    // Opened again, the field starts empty as the query does.
    app_->handle(Toggle{std::nullopt, 0, {0, 0, 1280, 720}, 1});
    // The first of the two Toggles hides the panel and this one opens it, now without a hot key to
    // hold back.
    app_->handle(Toggle{std::nullopt, 0, {0, 0, 1280, 720}, 1});
    shot("panel-reopened");
    type("x");
    // A field that had kept its old text would give "vx" here.
    EXPECT_EQ(app_->query(), "x");
}

TEST(TextPreview, SixteenLinesThatNeverWrap) {
    // Collects the text of the lines and checks on the way that plain text carries no coloured
    // spans.
    const auto texts = [](std::string_view text) {
        std::vector<std::string> out;
        for (const CodeLine& line : text_lines(text)) {
            EXPECT_TRUE(line.spans.empty());
            out.push_back(line.text);
        }
        return out;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(texts(""), Lines{});
    EXPECT_EQ(texts("a\r\nb\r\n"), (Lines{"a", "b"}));
    // A tab becomes four spaces, so a line with nothing but a tab is not empty, while the line
    // after it is.
    EXPECT_EQ(texts("\t\n\nx"), (Lines{"    ", "", "x"}));
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\n";
    const Lines first = texts(hundred);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.front(), "line 1");
    EXPECT_EQ(first.back(), "line 16");
    // A line of 1,000 characters keeps its first 400; the next line still
    // shows, however long the one before it was.
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += "字";
    const Lines cut = texts(wide + "\n" + std::string(40'000, 'y') + "\nlast");
    ASSERT_EQ(cut.size(), 3u);
    // Each character takes three bytes, so 400 of them make 1,200.
    EXPECT_EQ(cut[0].size(), 400u * 3);
    EXPECT_EQ(cut[1], std::string(400, 'y'));
    EXPECT_EQ(cut[2], "last");
}

TEST_F(Screens, TextCardsShowTheirLinesCutAtTheCardsEdge) {
    std::string text;
    // Twenty lines, four more than a preview holds, and each wider than the card.
    for (int i = 1; i <= 20; ++i) text += "第 " + std::to_string(i) + " 行：一段很长很长的文字，比卡片宽得多，不会折行\n";
    copy(ClipContent::from_text(text, "/usr/bin/gedit", {}), 1000);
    app_->handle_message(message::SearchText{""});
    shot("panel-text-lines");
    const auto laid = laid_texts(*view_, *host_);
    std::vector<LaidText> lines;
    for (const LaidText& l : laid)
        if (l.text.starts_with("第 ")) lines.push_back(l);
    // 16 nodes for 20 lines: the preview's limit applies before the layout, so the last four lines
    // get no node.
    ASSERT_EQ(lines.size(), 16u);
    for (const LaidText& l : lines) {
        EXPECT_FALSE(l.style.wrap) << l.text;
        // The card's 260 less the padding of 10 on both sides. The node has this width whatever
        // the length of its line, and with wrapping off the rest is cut.
        EXPECT_FLOAT_EQ(l.rect.width, 240) << l.text;
        EXPECT_FLOAT_EQ(l.rect.height, lines[0].rect.height) << l.text;
    }
    // The lines below the card's room are cut; its footer stays inside the panel.
    const auto footer = std::find_if(laid.begin(), laid.end(), [](const LaidText& l) { return l.text.ends_with(" 字符"); });
    ASSERT_NE(footer, laid.end());
    EXPECT_LE(footer->rect.y + footer->rect.height, 360 - 12);
}

TEST(ThumbnailScale, FitsTheRoomAndNeverEnlarges) {
    // The expected factor is the smallest of room_w / w, room_h / h and the scale. For 400 x 300
    // these are 0.6, 0.593 and 1, so the height decides; for 320 x 200 the width does, with 0.75.
    // Capping at the scale is what keeps the 40 x 20 picture from growing. A width of 0 in an
    // empty room gives no number, and the remaining ratios decide.
    const struct {
        float room_w, room_h, w, h, scale, k;
    } cases[] = {
        {240, 178, 400, 300, 1, 178.0f / 300},  // drawn 237.33 x 178
        {240, 178, 40, 20, 1, 1},               // drawn as it is
        {480, 356, 40, 20, 2, 2},               // one picture pixel a unit at scale 2
        {240, 178, 320, 200, 1, 0.75f},
        {0, 178, 0, 20, 1, 1},                  // 0 / 0 gives way to the other ratios
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(thumbnail_scale(c.room_w, c.room_h, c.w, c.h, c.scale), c.k) << c.w << "x" << c.h;
}

TEST_F(Screens, ATopPanelsCardsAre260WideAndAsTallAsTheListWithTheSizeLineInTheFooter) {
    // A 400 x 300 picture as the newest item: it is drawn at the preview
    // room's 178 height.
    auto picture = picture::encode(400, 300, std::string(400 * 300 * 4, '\x30'));
    ASSERT_TRUE(picture);
    copy(ClipContent::from_image(picture->png, picture->thumbnail, "/usr/bin/gimp"), 1000);
    app_->handle_message(message::SearchText{""});
    ASSERT_EQ(app_->items().front().kind, clipboard::ClipKind::Image);
    shot("panel-card-sizes");
    const auto laid = laid_texts(*view_, *host_);
    const auto pictures = laid_pictures(*view_, *host_);
    // The new picture and the 320 x 200 one from the fixture, in the order of their cards.
    ASSERT_EQ(pictures.size(), 2u);
    // A 360 high panel: cards of 260 x 288, their previews' room 240 x 178.
    for (std::size_t i = 0; i < 2; ++i) {
        const tessaline::ui::KeyedNode* e = host_->interaction().find_entry(card_key(app_->items()[i].id));
        ASSERT_TRUE(e);
        EXPECT_FLOAT_EQ(e->rect.width, 260);
        EXPECT_FLOAT_EQ(e->rect.height, 288);
        EXPECT_LE(e->rect.y + e->rect.height, 360 - 10);
    }
    const tessaline::Rect card = host_->interaction().find_entry(card_key(app_->items()[0].id))->rect;
    // The height sets the factor, 178 / 300, and the width follows as 400 x 0.5933 = 237.33. The
    // tolerance covers rounding to float.
    EXPECT_NEAR(pictures[0].width, 400 * 178.0f / 300, 0.01f);
    EXPECT_FLOAT_EQ(pictures[0].height, 178);
    // Centred across the card.
    EXPECT_NEAR(pictures[0].x + pictures[0].width / 2, card.x + card.width / 2, 0.5f);
    // The 320 x 200 one takes the room's width: 240 x 150.
    EXPECT_FLOAT_EQ(pictures[1].width, 240);
    EXPECT_FLOAT_EQ(pictures[1].height, 150);
    // The size line sits in the footer, on the line of the position, below
    // the picture.
    const auto find = [&](const std::string& t) {
        return std::find_if(laid.begin(), laid.end(), [&](const LaidText& l) { return l.text == t; });
    };
    const std::string detail = app_->details().at(app_->items()[0].id);
    // The compressed size follows the dimensions and depends on the encoder, so only the start is
    // compared.
    EXPECT_TRUE(detail.starts_with("400 × 300 · ")) << detail;
    const auto size = find(detail), first = find("1");
    ASSERT_NE(size, laid.end());
    ASSERT_NE(first, laid.end());
    EXPECT_FLOAT_EQ(size->rect.y + size->rect.height / 2, first->rect.y + first->rect.height / 2);
    EXPECT_GT(size->rect.y, pictures[0].y + pictures[0].height);
    EXPECT_EQ(size->style.point_size, 12);
    // The kind's name is the header's alone.
    EXPECT_FALSE(std::any_of(laid.begin(), laid.end(), [&](const LaidText& l) {
        // The position matters because the same word may stand higher up in the panel; only the
        // part below the picture has to be free of it.
        return l.text == "图片" && l.rect.y > pictures[0].y + pictures[0].height;
    }));
}

TEST_F(Screens, TheSourceProgramsIconShowsOnItsCard) {
    EXPECT_TRUE(app_->source_icon("/usr/bin/gedit"));
    EXPECT_FALSE(app_->source_icon("/usr/bin/gimp"));
    // This frame at scale 2 is for looking at. The one below is built at scale 1, so that pixel
    // positions equal layout units.
    shot("panel-source-icon", 1280, 2);
    auto frame = host_->build_frame(1.0f, 1280, 360, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame);
    auto pixmap = tessaline::host::Host::window_region(*frame);
    ASSERT_TRUE(pixmap);
    // The icon's red, in the first card's header (gedit's) and nowhere in
    // the second's (gimp has no icon).
    const auto red_in = [&](std::uint32_t x0, std::uint32_t x1) {
        int n = 0;
        for (std::uint32_t y = 50; y < 110; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const tessaline::Color c(pixmap->pixel(x, y));  // opaque: premultiplied is straight
                // The SVG's red is (224, 48, 30), well inside these bounds. The margins leave room
                // for the smoothing at the edges.
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    // The first card ends at 274 and the second runs from 284 to 544. The count of 100 asks for a
    // real area of colour and not a few stray pixels.
    EXPECT_GT(red_in(150, 274), 100);
    EXPECT_EQ(red_in(284, 544), 0);
}

TEST_F(Screens, CardButtonsAreGlyphsWithTheirNameAsATip) {
    namespace in = tessaline::ui::input;
    namespace ui = tessaline::ui;
    shot("panel-buttons");
    // Row 1, the picture: the buttons' keys contain the item's id, so the same button on another
    // card has another key.
    const std::string id = app_->items()[1].id;
    // Hides the function of the same name: this one makes the key of a button of this card from
    // the button's name and the id.
    const auto rect_of = [&](std::string_view name) {
        const ui::KeyedNode* e = host_->interaction().find_entry(ui::key::Builder(0).text(name).text(id).finish());
        EXPECT_TRUE(e) << name;
        return e ? e->rect : tessaline::Rect{};
    };
    const tessaline::Rect paste = rect_of("paste"), copy_button = rect_of("copy");
    EXPECT_FLOAT_EQ(paste.width, 28);
    EXPECT_FLOAT_EQ(paste.height, 28);
    // Lays the panel out again on each call, so it sees the tip that belongs to the pointer's
    // current place.
    const auto has_text = [&](const std::string& t) {
        const auto laid = laid_texts(*view_, *host_);
        return std::any_of(laid.begin(), laid.end(), [&](const LaidText& l) { return l.text == t; });
    };
    EXPECT_FALSE(has_text("复制"));
    // Half of the button's 28 px, which puts the pointer in its middle.
    host_->handle_event(in::PointerMoved{copy_button.x + 14, copy_button.y + 14});
    shot("panel-button-tip");
    EXPECT_TRUE(has_text("复制"));
    // One tip at a time: the neighbour's name must not show along with it.
    EXPECT_FALSE(has_text("粘贴"));
    host_->handle_event(in::PointerMoved{paste.x + 14, paste.y + 14});
    shot("panel-button-tip-paste");
    EXPECT_TRUE(has_text("粘贴"));
    // A click on copy copies and types nothing.
    host_->handle_event(in::PointerMoved{copy_button.x + 14, copy_button.y + 14});
    host_->handle_event(in::PointerPressed{});
    host_->handle_event(in::PointerReleased{});
    // The counter covers both ways of copying, so this holds whether or not the focus is given
    // back as well.
    EXPECT_EQ(jobs_->copies, 1);
    EXPECT_EQ(jobs_->pastes, 0);
}

TEST_F(Screens, TheListScrollsByItsBar) {
    namespace in = tessaline::ui::input;
    namespace ui = tessaline::ui;
    // Five cards of 230 pixels do not fit a panel of 640.
    shot("panel-scroll", 640);
    // The key contains the list's generation, so it has to be made from the App's current number;
    // a fixed key would not find the list.
    const ui::WidgetKey list = ui::key::Builder(0).text("list").number(app_->list_generation()).finish();
    const ui::KeyedNode* area = host_->interaction().find_entry(list);
    ASSERT_TRUE(area);
    host_->handle_event(in::PointerMoved{area->rect.x + 100, area->rect.y + 100});
    shot("panel-scroll-hovered", 640);
    // Resting the pointer on the list must not move it; the offset checked after the press starts
    // from 0.
    EXPECT_EQ(host_->interaction().scroll_state(list).offset.x, 0);
    // A press at the track's right end brings the last card in.
    const tessaline::Rect r = host_->interaction().find_entry(list)->rect;
    // The track lies along the list's lower edge; 5 px above it and 8 px from the right end hits
    // the track near its end.
    host_->handle_event(in::PointerMoved{r.x + r.width - 8, r.y + r.height - 5});
    host_->handle_event(in::PointerPressed{});
    host_->handle_event(in::PointerReleased{});
    shot("panel-scroll-end", 640);
    const auto state = host_->interaction().scroll_state(list);
    ASSERT_TRUE(state.area);
    EXPECT_GT(state.offset.x, 0);
    // The offset is exactly the greatest one, so the list stops at its end and does not run past
    // the last card.
    EXPECT_FLOAT_EQ(state.offset.x, state.area->max_offset().x);
    // The press belongs to the bar; a card underneath must not take it as a click, which would
    // paste.
    EXPECT_EQ(jobs_->pastes, 0);
}

TEST_F(Screens, TheSearchBarFitsANarrowMonitor) {
    // With sync running the devices button is in the bar as well, which makes the bar as crowded
    // as these labels can make it.
    start_loopback_sync(*app_);
    for (const char* locale : {"zh-Hans", "en"}) {
        tessaline::i18n::catalog::set_locale(locale);
        // The locale was changed outside any event, so the host has to be told to build the texts
        // again.
        host_->state_changed = true;
        shot(std::string("panel-narrow-") + locale, 512);
        // The width is passed here too: laid_texts() makes its own layout and would otherwise use
        // 1280.
        const auto laid = laid_texts(*view_, *host_, 512);
        // Taken from the catalog inside the loop, so that they are in the locale of this round.
        const std::vector<std::string> labels{clipboard_app::text("devices.button"),
                                              clipboard_app::text("filter.files"), clipboard_app::text("filter.all")};
        for (const std::string& label : labels) {
            const auto at = std::find_if(laid.begin(), laid.end(), [&](const LaidText& l) { return l.text == label; });
            ASSERT_NE(at, laid.end()) << label;
            // 14 is the panel's side padding, and the half pixel allows for rounding.
            EXPECT_LE(at->rect.x + at->rect.width, 512 - 14 + 0.5f) << locale << " " << label;
            EXPECT_GE(at->rect.x, 14) << locale << " " << label;
        }
    }
    // The wide panel keeps its one row with the full field.
    tessaline::i18n::catalog::set_locale("zh-Hans");
    const auto wide = laid_texts(*view_, *host_);
    const auto devices = std::find_if(wide.begin(), wide.end(), [](const LaidText& l) { return l.text == "设备"; });
    ASSERT_NE(devices, wide.end());
    // Above 40 there is room for a single row, so a bar that had wrapped would put the button
    // lower.
    EXPECT_LT(devices->rect.y, 40);
}

TEST_F(Screens, AcrossTheTopTheBarIsACentredRowOfTheFieldAndTheChips) {
    using clipboard::store::KindFilter;
    start_loopback_sync(*app_);
    clipboard::ClipboardSettings paused = app_->settings();
    paused.paused = true;
    // Sent as a change of settings, the way a reloaded file would arrive, and not by setting a
    // flag on the App.
    app_->handle(SettingsChanged{paused});
    ASSERT_TRUE(app_->paused());
    shot("panel-bar");
    const tessaline::Rect field = rect_of(*host_, tessaline::ui::key::Builder(0).text("search").finish());
    std::vector<tessaline::Rect> chips;
    // The chips are fetched by the number of their filter, 0 to 4, and the distances below assume
    // that this is also their order on screen.
    for (std::uint8_t i = 0; i < 5; ++i) chips.push_back(rect_of(*host_, filter_key(static_cast<KindFilter>(i))));
    const tessaline::Rect devices = rect_of(*host_, tessaline::ui::key::Builder(0).text("open-devices").finish());
    EXPECT_FLOAT_EQ(field.width, 280);
    // The panel's control height.
    EXPECT_FLOAT_EQ(chips[0].height, 32);
    // 10 between the bar's parts, 6 between chips.
    EXPECT_FLOAT_EQ(chips[0].x - (field.x + field.width), 10);
    for (std::size_t i = 1; i < chips.size(); ++i) {
        EXPECT_FLOAT_EQ(chips[i].x - (chips[i - 1].x + chips[i - 1].width), 6) << i;
        EXPECT_FLOAT_EQ(chips[i].height, chips[0].height);
    }
    EXPECT_FLOAT_EQ(devices.x - (chips[4].x + chips[4].width), 10);
    const auto laid = laid_texts(*view_, *host_);
    const auto note = std::find_if(laid.begin(), laid.end(), [](const LaidText& l) { return l.text == "已暂停记录"; });
    ASSERT_NE(note, laid.end());
    EXPECT_EQ(note->style.weight, 400);
    EXPECT_EQ(note->style.point_size, 12);
    EXPECT_EQ(note->style.color, palette(false, default_accent_pair(), false).text_secondary);
    EXPECT_FLOAT_EQ(note->rect.x - (devices.x + devices.width), 10);
    // The group is centred in the bar.
    EXPECT_NEAR(field.x - 14, 1280 - 14 - (note->rect.x + note->rect.width), 1);
    // The filter shown in the accent, the others on the button fill in a
    // border.
    auto frame = host_->build_frame(1.0f, 1280, 360, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame);
    auto pixmap = tessaline::host::Host::window_region(*frame);
    ASSERT_TRUE(pixmap);
    const Palette colours = palette(false, default_accent_pair(), false);
    // Reads the pixel dx from the left edge at half the height. At 4 px it is past the border and
    // before the label, so it shows the fill; at 0.5 it falls on the border.
    const auto at = [&](const tessaline::Rect& r, float dx) {
        return tessaline::Color(pixmap->pixel(static_cast<std::uint32_t>(r.x + dx), static_cast<std::uint32_t>(r.y + r.height / 2)));
    };
    EXPECT_EQ(at(chips[0], 4), colours.accent);
    EXPECT_EQ(at(chips[1], 4), colours.button);
    EXPECT_NE(at(chips[1], 0.5f), colours.button) << "the border";
}

TEST_F(Screens, ElementsAreFoundByTheirKeys) {
    namespace ui = tessaline::ui;
    start_loopback_sync(*app_);
    shot("panel-keys-named");
    const std::string id = app_->items()[0].id;
    // The keys are spelled out here and not made with card_key() or filter_key(), so a change of a
    // name or of the order of its parts shows up in this test.
    const struct {
        ui::WidgetKey key;
        const char* name;
    } keys[] = {
        {ui::key::Builder(0).text("row").text(id).finish(), "row"},
        {ui::key::Builder(0).text("paste").text(id).finish(), "paste"},
        {ui::key::Builder(0).text("copy").text(id).finish(), "copy"},
        {ui::key::Builder(0).text("search").finish(), "search"},
        {ui::key::Builder(0).text("filter").number(4).finish(), "filter 4"},
        {ui::key::Builder(0).text("open-devices").finish(), "open-devices"},
    };
    for (const auto& k : keys) EXPECT_TRUE(host_->interaction().find_entry(k.key)) << k.name;
}

TEST_F(Screens, AlongASideTheBarIsAColumn) {
    // A database of its own, so that this App starts empty and the fixture's five clips do not
    // take the first places.
    auto store = clipboard::store::Store::open(dir_.path() / "side.db", 1000);
    ASSERT_TRUE(store);
    // The last field overrides the edge the panel is docked to; the fixture leaves it empty.
    App side(RunInput{std::move(*store), dir_.path() / "side.db", {}, clipboard::PanelEdge::Left}, [this] { return now_; },
             jobs_);
    auto picture = picture::encode(320, 200, std::string(320 * 200 * 4, '\x60'));
    ASSERT_TRUE(picture);
    // The picture is captured first, so it ends up as card 2 and the text as card 1. The footers
    // below are told apart by this.
    side.handle(Captured{ClipContent::from_image(picture->png, picture->thumbnail, "/usr/bin/gimp")});
    side.handle(Captured{ClipContent::from_text("靠左的面板", "/usr/bin/gedit", {})});
    side.handle(Toggle{std::nullopt, 0, {0, 0, 1280, 720}, 1});
    // Brings the devices button into the column, which is looked for below.
    start_loopback_sync(side);
    auto library = tessaline::FontLibrary::load("zh-CN");
    ASSERT_TRUE(library);
    auto owned = std::make_unique<PanelView>(side, [this] { return now_; });
    // Keeps a way to the view after its ownership has passed to the host. The host is declared
    // after the App, so it is destroyed before it.
    PanelView& view = *owned;
    tessaline::host::Host host(std::move(owned), std::move(*library));
    auto frame = host.build_frame(1.0f, 360, 360, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame);
    if (const char* dir = std::getenv("VELTRANA_CLIPBOARD_PNG_DIR"))
        std::ofstream(std::string(dir) + "/panel-left.png", std::ios::binary)
            << tessaline::image::encode_png(*tessaline::host::Host::window_region(*frame));
    const auto laid = laid_texts(view, host, 360);
    const auto find = [&](const std::string& t) {
        return std::find_if(laid.begin(), laid.end(), [&](const LaidText& l) { return l.text == t; });
    };
    const auto placeholder = find("搜索剪贴板"), files = find("文件"), devices = find("设备");
    ASSERT_NE(placeholder, laid.end());
    ASSERT_NE(files, laid.end());
    ASSERT_NE(devices, laid.end());
    // Field, chips and devices button one under the other, inside the panel.
    EXPECT_LT(placeholder->rect.y, files->rect.y);
    EXPECT_LT(files->rect.y, devices->rect.y);
    EXPECT_LE(files->rect.x + files->rect.width, 360 - 14);
    // The card keeps its height, and its text shows.
    const auto body = find("靠左的面板");
    ASSERT_NE(body, laid.end());
    EXPECT_GT(body->rect.height, 10);
    // The card is as wide as the list inside the panel's 14 px padding:
    // its lines run from 10 px inside its left edge to 10 px inside its
    // right one.
    EXPECT_FLOAT_EQ(body->rect.x, 14 + 10);
    // 360 less 14 on both sides of the panel and 10 on both sides of the card: 312.
    EXPECT_FLOAT_EQ(body->rect.width, 360 - 28 - 20);
    // The footers: the position, then the size line beside it.
    const auto footer = find("5 字符");
    ASSERT_NE(footer, laid.end());
    EXPECT_GT(footer->rect.y, body->rect.y + body->rect.height);
    // 737 B is the size of the encoded PNG, so this text changes along with the encoder's output.
    const auto size = find("320 × 200 · 737 B"), second = find("2");
    ASSERT_NE(size, laid.end());
    ASSERT_NE(second, laid.end());
    EXPECT_FLOAT_EQ(size->rect.y + size->rect.height / 2, second->rect.y + second->rect.height / 2);
    EXPECT_GT(size->rect.x, second->rect.x + second->rect.width);
}

TEST_F(Screens, TheDevicesButtonShowsOnlyWhileSyncRuns) {
    namespace in = tessaline::ui::input;
    // Lays the panel out again on each call, because sync is started and stopped between the
    // calls.
    const auto has_button = [&] {
        const auto laid = laid_texts(*view_, *host_);
        return std::any_of(laid.begin(), laid.end(), [](const LaidText& l) { return l.text == "设备"; });
    };
    // Sync off: no button, and a press where it would be opens nothing.
    ASSERT_FALSE(app_->link().running());
    EXPECT_FALSE(has_button());
    shot("panel-sync-off");
    const tessaline::Rect files = rect_of(*host_, filter_key(clipboard::store::KindFilter::Files));
    // Beside the chips the button would start 10 px to the right of this one, so 40 px is well
    // inside it.
    host_->handle_event(in::PointerMoved{files.x + files.width + 40, files.y + files.height / 2});
    host_->handle_event(in::PointerPressed{});
    host_->handle_event(in::PointerReleased{});
    EXPECT_FALSE(app_->devices_open());
    EXPECT_TRUE(app_->visible());
    // The empty part of the bar must not pass the press on to a card either.
    EXPECT_EQ(jobs_->pastes, 0);

    start_loopback_sync(*app_);
    EXPECT_TRUE(has_button());
    app_->link().stop();
    // Stopping sync removes the button again, so it follows the service's current state and not
    // the fact that it was once started.
    EXPECT_FALSE(has_button());
}

}  // namespace
}  // namespace veltrana::clipboard_app::view
