/*
 * Plays a fixed sequence of user actions on a SettingsWindow and takes pictures along the way.
 * screenshot_tour prepares the folder and a copy of the configuration, builds the app, window and
 * Host, and hands a Tour to run_script. Tour wraps the Host: its methods find elements by key,
 * send input events, and let transitions end before a shot. Steps depend on the state the earlier
 * ones left, so the first failing one ends the run through TOUR_TRY with its error text.
 */
#include "settings/tour.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "settings/handler.hpp"
#include "settings/load.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "settings/window.hpp"
#include "tessaline/host/host.hpp"

namespace veltrana::settings {

namespace fs = std::filesystem;
namespace ui = tessaline::ui;
using tessaline::host::Host;

namespace {

// The tour opens nothing and asks nothing: dialogs are cancelled, pages and
// programs are not started.
class TourSystem : public settings_ui::System {
public:
    std::optional<fs::path> save_file(const settings_ui::SaveDialog&) override { return std::nullopt; }
    std::optional<fs::path> open_file(const settings_ui::OpenDialog&) override { return std::nullopt; }
    std::optional<std::string> launch(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> open(std::string_view) override { return std::nullopt; }
    RunResult run(const fs::path&, const std::vector<std::string>&) override { return {0, {}}; }
};

constexpr std::string_view sample_phrase_part =
    "你好！这是岚栖输入法的自定义短语示例，内容长的时候会按编辑框的宽度自动折行。想了解更多，"
    "请看官网文档里讲自定义短语的那一页：veltrana.org/docs/phrases。";

// Borrows the Host and the window the Host owns; both must outlive it. set_folder has to come
// before the first capture, since the shot counter carries the folder.
class Tour {
public:
    Tour(Host& host, SettingsWindow& window) : host_(host), window_(window) { host_.full_repaint = true; }

    using Step = base::Result<void, std::string>;

    Step frame() {
        if (auto f = host_.build_frame(2.0f, 1640, 1240, std::chrono::steady_clock::now()); !f) {
            return base::err(f.error().describe());
        }
        return {};
    }
    // A missing element ends the tour: pictures of a script that went
    // astray document nothing. Only the input page's scheme menu may be
    // absent while that page has not landed; its two shots then show the
    // page as it is.
    Step click(ui::WidgetKey key, std::string_view what, bool required = true) {
        if (auto c = host_.click_element(key); !c) return missing(c.error(), what, required);
        return {};
    }
    Step hover(ui::WidgetKey key, std::string_view what) {
        if (auto c = host_.hover_element(key); !c) return missing(c.error(), what, true);
        return {};
    }
    // Scrolled into view first, as a click would, but not pressed.
    Step reveal_and_hover(ui::WidgetKey key, std::string_view what) {
        if (auto c = host_.reveal_element(key); !c) return missing(c.error(), what, true);
        return hover(key, what);
    }
    // The script changed the window's state behind the host's back.
    void changed() { host_.state_changed = true; }
    Step capture(std::string_view caption) {
        // Settling builds the frames too, so a capture after an input event needs no frame() call
        // of its own.
        if (auto settled = settle(); !settled) return settled;
        if (auto c = host_.screenshot_region(counter_, caption); !c) return base::err(tessaline::host::describe(c.error()));
        return {};
    }
    // A shot taken while a colour or position transition still runs shows
    // the state before the change (a white field in a window gone dark):
    // the frame is built, and the tour waits until every transition it
    // started has ended. The shot's own frame then starts none. Keyframe
    // animations may run for ever and are not waited for; the wait is
    // bounded in rounds and in time.
    Step settle() {
        // A frame built after one wait may start new transitions, hence several rounds. If some
        // still run after the fourth, the shot is taken anyway and no error is returned; the
        // waiting adds up to little more than four seconds.
        for (int round = 0; round < 4; ++round) {
            if (auto f = frame(); !f) return f;
            const auto& state = host_.stage().state;
            if (!state || state->transitions.empty()) return {};
            auto end = std::chrono::steady_clock::now();
            for (const auto& t : state->transitions) {
                // Seconds are capped before the conversion, so a huge duration can't overflow it.
                // 0 s and 250,000,000 ns give 250 ms; 10 s and 500,000,000 ns give 1.5 s, which
                // the wait below cuts to one second.
                const auto length = std::chrono::seconds(std::min<std::uint64_t>(t.duration.secs, 1)) +
                                    std::chrono::nanoseconds(t.duration.nanos);
                end = std::max(end, t.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(length));
            }
            // The clock is read again here, so the difference can be slightly negative; with the 5
            // ms added, the sleep is then short or none.
            const auto wait = std::min<std::chrono::steady_clock::duration>(end - std::chrono::steady_clock::now(),
                                                                            std::chrono::seconds(1));
            std::this_thread::sleep_for(wait + std::chrono::milliseconds(5));
        }
        return {};
    }
    void wheel(float dy) { host_.handle_event(ui::input::Wheel{0, dy}); }
    void key(ui::Key::Code code) { host_.handle_event(ui::input::KeyPressed{ui::KeyInput{ui::Key(code)}}); }
    void type(std::string text) {
        host_.handle_event(ui::input::Text{ui::TextInput{ui::TextInputKind::Commit, std::move(text)}});
    }
    App& app() { return window_.app(); }
    tessaline::host::ShotCounter& counter() { return counter_; }

private:
    // An optional element that is missing leaves only a line on stderr and counts as success, so
    // the script goes on.
    Step missing(const tessaline::host::TourError& e, std::string_view what, bool required) {
        std::string why = tessaline::host::describe(e);
        if (required) return base::err(why + "：" + std::string(what));
        std::cerr << why << "：" << what << "\n";
        return {};
    }

    Host& host_;
    SettingsWindow& window_;
    tessaline::host::ShotCounter counter_;

public:
    void set_folder(fs::path folder) { counter_.folder = std::move(folder); }
};

// Returns from the calling function, so it fits only where a Step can be returned. The do-while
// makes it a single statement, which the unbraced ifs in run_script rely on.
#define TOUR_TRY(expr)                                    \
    do {                                                  \
        if (auto done_ = (expr); !done_) return done_;    \
    } while (false)

Tour::Step run_script(Tour& t, const std::vector<std::string>& theme_ids) {
    for (std::uint8_t p = 0; p < page_count; ++p) {
        const Page page = static_cast<Page>(p);
        const std::string title = text(page_title_key(page));
        TOUR_TRY(t.click(nav_key(page), "nav"));
        TOUR_TRY(t.capture(title));
        if (page == Page::About) TOUR_TRY(t.click(ui::key::derive(0, "sources"), "sources"));
        if (page == Page::Input || page == Page::About) {
            // The wheel event carries no position, so the pointer is first put over the content
            // that should scroll.
            TOUR_TRY(t.hover(content_key(page), "content"));
            t.wheel(5000);
            TOUR_TRY(t.capture(title + "：滚到底"));
        }
    }
    TOUR_TRY(t.click(nav_key(Page::Input), "nav"));
    TOUR_TRY(t.hover(content_key(Page::Input), "content"));
    // Undoes the loop's scroll to the bottom, so that the page is back at its top for the next
    // shot.
    t.wheel(-5000);
    TOUR_TRY(t.click(ui::key::derive(0, "scheme"), "scheme"));
    TOUR_TRY(t.capture("输入：点拼音下拉框"));
    TOUR_TRY(t.click(ui::key::derive_indexed(0, "menu", 1), "menu 1"));
    TOUR_TRY(t.capture("选小鹤双拼：多出「输入框显示按键」"));
    TOUR_TRY(t.click(nav_key(Page::Phrases), "nav"));
    TOUR_TRY(t.click(ui::key::derive(0, "add-phrase"), "add-phrase"));
    TOUR_TRY(t.capture("自定义短语：点「新增」弹出编辑卡片"));
    // The card is still blank, so this save is expected to fail and keep it open; the clicks on
    // phrase-text and phrase-cancel need it there.
    TOUR_TRY(t.click(ui::key::derive(0, "phrase-save"), "phrase-save"));
    TOUR_TRY(t.capture("空着点保存：卡片里说原因"));
    TOUR_TRY(t.click(ui::key::derive(0, "phrase-text"), "phrase-text"));
    std::string phrase;
    for (int i = 0; i < 4; ++i) phrase += sample_phrase_part;
    t.type(std::move(phrase));
    TOUR_TRY(t.capture("长短语：按框宽折行，超过 12 行时露出光标那几行"));
    TOUR_TRY(t.click(ui::key::derive(0, "phrase-cancel"), "phrase-cancel"));
    TOUR_TRY(t.click(nav_key(Page::Advanced), "nav"));
    // One click only asks for confirmation, as the caption tells; the script does not give the
    // second.
    TOUR_TRY(t.click(ui::key::derive(0, "clear-input-log"), "clear-input-log"));
    TOUR_TRY(t.capture("高级：点一下清空，按钮变成确认"));
    TOUR_TRY(t.click(search_key(), "search"));
    t.type("模糊");
    TOUR_TRY(t.capture("搜索「模糊」：侧栏换成结果"));
    t.key(ui::Key::Enter);
    TOUR_TRY(t.capture("回车：跳到第一条，那一行滚进视野并标出来"));
    // Ends the first search, so that the next text isn't typed behind the old query.
    t.key(ui::Key::Escape);
    t.type("英语");
    TOUR_TRY(t.capture("搜索「英语」：控件上的字也搜得到"));
    t.key(ui::Key::Escape);
    // The results had taken the sidebar's place; a frame is built so that the navigation entry
    // exists again for the next click.
    TOUR_TRY(t.frame());
    TOUR_TRY(t.click(nav_key(Page::Appearance), "nav"));
    if (!theme_ids.empty()) TOUR_TRY(t.click(ui::key::derive(0, "themes", theme_ids.back()), "themes"));
    // The segmented control keys its chips by position under its own key.
    TOUR_TRY(t.click(ui::key::child_at(ui::key::derive(0, "appearance"), 2), "深色"));
    TOUR_TRY(t.capture("外观：最后一个主题、深色"));
    t.app().system_dark = true;
    t.changed();
    TOUR_TRY(t.capture("系统深色：设置窗口自己也换深色"));
    TOUR_TRY(t.click(nav_key(Page::Language), "nav"));
    TOUR_TRY(t.capture("中英文（深色）"));
    t.app().system_dark = false;
    t.changed();

    // The statistics stage, on sample figures when the page provides them.
    TOUR_TRY(t.click(nav_key(Page::Stats), "nav"));
    // Needs both the hook and loaded stats; otherwise the shots show whatever the page has.
    if (t.app().hooks.sample_stats && t.app().stats) t.app().hooks.sample_stats(t.app());
    t.changed();
    TOUR_TRY(t.frame());
    struct Tab {
        std::string_view name, days, hours;
    };
    for (const Tab& tab : {Tab{"输入", "input-days", "input-hours"}, Tab{"云服务", "cloud-days", "cloud-hours"}}) {
        t.app().stats_tab = tab.name == "云服务" ? 1 : 0;
        t.changed();
        TOUR_TRY(t.frame());
        const ui::WidgetKey grid = ui::key::derive(0, tab.days);
        TOUR_TRY(t.hover(ui::key::child_at(grid, 50, 2), "day cell"));
        TOUR_TRY(t.frame());
        TOUR_TRY(t.capture("统计·" + std::string(tab.name) + "（样例数据）：悬停一格"));
        // Children count from 0, so index 10 is the eleventh bar, as the caption says.
        const ui::WidgetKey bar = ui::key::child_at(ui::key::derive(0, tab.hours), 10);
        TOUR_TRY(t.reveal_and_hover(bar, "hour bar"));
        TOUR_TRY(t.frame());
        TOUR_TRY(t.capture("统计·" + std::string(tab.name) + "：过去 24 小时，悬停第 11 根"));
        TOUR_TRY(t.hover(content_key(Page::Stats), "content"));
        t.wheel(5000);
        TOUR_TRY(t.capture("统计·" + std::string(tab.name) + "：滚到底"));
        // Scrolls back up, so that the second tab starts from the top.
        TOUR_TRY(t.hover(content_key(Page::Stats), "content"));
        t.wheel(-5000);
    }
    return {};
}

}  // namespace

base::Result<void, std::string> check_tour_folder(const fs::path& out, const std::optional<fs::path>& config_path) {
    if (!config_path) return {};
    std::error_code ec1, ec2;
    const fs::path a = fs::weakly_canonical(out, ec1);
    // A bare file name such as config.toml has an empty parent, which stands for the current
    // folder. weakly_canonical also accepts path ends that don't exist.
    const fs::path b = fs::weakly_canonical(config_path->parent_path().empty() ? fs::path(".") : config_path->parent_path(), ec2);
    if (!ec1 && !ec2 && a == b) return base::err(text("tour.same_folder", {{"path", a.string()}}));
    return {};
}

base::Result<void, std::string> screenshot_tour(const fs::path& out, const std::optional<fs::path>& config_path) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) return base::err(ec.message());
    // Has to precede the copy and the remove below: both act on config.toml in the output folder,
    // which would be the user's own file if the folders were the same.
    if (auto ok = check_tour_folder(out, config_path); !ok) return ok;
    const fs::path copy = out / "config.toml";
    if (config_path && fs::is_regular_file(*config_path, ec)) {
        fs::copy_file(*config_path, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) return base::err(ec.message());
    } else {
        // Drops a copy left by an earlier run, so that load doesn't start from stale settings.
        fs::remove(copy, ec);
    }
    App app = load(copy, std::make_shared<TourSystem>());
    // Collected before app is moved into the window.
    std::vector<std::string> theme_ids;
    for (const auto& theme : app.user_themes.themes) theme_ids.push_back(theme.id());
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    if (!fonts) return base::err(fonts.error().describe());
    auto window = std::make_unique<SettingsWindow>(std::move(app));
    // Taken before the pointer moves into the Host; the window object itself stays where it is, so
    // the reference holds.
    SettingsWindow& view = *window;
    Host host(std::move(window), std::move(*fonts));
    Tour tour(host, view);
    tour.set_folder(out);
    // Builds the first frame, so the script's first click has elements to find.
    if (auto f = tour.frame(); !f) return f;
    return run_script(tour, theme_ids);
}

}  // namespace veltrana::settings
