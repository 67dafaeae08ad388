// 候选窗口: appearance, theme, layout, renderer, font and sizes, animations,
// where the composition shows, and the floating status bar.

#include <cmath>

#include "pages/pages.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

namespace {

using platform::catalog::lookup_catalog_text;

// The control keys of this page are namespaced under "candidates", so a key such as "font" stays
// distinct from a control of the same name on another page.
HandlerId id(std::string_view control) { return handler_id("candidates", control); }

// The stored size when it is set, else the theme's, else nothing.
std::optional<double> shown_size(float stored, std::string_view theme, std::string_view style) {
    // A size counts as set only when automatic_font_size does not claim it; the help text of the
    // two size rows gives 0 as the value that goes back to the theme.
    if (!automatic_font_size(stored)) return stored;
    // The theme is asked separately for the "candidate" and the "annotation" style, so one of the
    // two fields can show a theme size while the other shows the user's own.
    if (auto size = theme_font_size(theme, style)) return *size;
    // Neither source knows a size: the number field is then built without a value rather than with
    // a made-up default.
    return std::nullopt;
}

}  // namespace

// Filters by a case-insensitive substring match and keeps the order of `families`. Typing "SANS"
// finds "Some Sans", because both sides are lowered first. Only ASCII letters are folded, so other
// scripts have to match as typed. An empty `typed` is found at position 0 of each name and
// therefore returns the whole list.
std::vector<std::string> font_suggestions(std::span<const std::string> families, std::string_view typed) {
    const std::string needle = base::text::to_ascii_lower(typed);
    std::vector<std::string> out;
    for (const std::string& f : families) {
        // The lowered copy serves only the comparison; the family is pushed in its own spelling,
        // since a picked suggestion is sent on as the font name.
        if (base::text::to_ascii_lower(f).find(needle) != std::string::npos) out.push_back(f);
    }
    return out;
}

// Builds the controls from the current settings without changing them: each control carries a
// handler or message, and an edit shows up when the page is built again from the updated state.
// The Nodes are made first and put in order by the stack at the end.
Node candidate_window_page(Ctx& c, const Settings& s) {
    const pc::GeneralConfig& g = s.config.general;
    // Resolved once, because the theme row and both font size rows must speak of the same theme.
    const std::string theme = pc::general::theme_id(g);
    const auto themes = theme_list();
    const auto row = [&](Node control, std::string label, std::string help) -> Node {
        // A control that failed to build is handed back as it is, so the PANEL_TRY around the call
        // sees the original error and `*control` is not read on a failure.
        if (!control) return control;
        return setting_row(c, std::move(label), std::move(help), *control);
    };
    // `current` is an index into `labels`, so the labels must be listed in the order of the values
    // they stand for. `enabled` greys the control without touching the stored value.
    const auto choice = [&](std::string_view key, Msg kind, std::vector<std::string> labels, std::size_t current,
                            bool enabled, std::string label, std::string help) {
        return row(choice_control(c, key, labels, current, enabled, change_handler<Choice>(id(key), kind)),
                   std::move(label), std::move(help));
    };
    const auto flag = [&](std::string_view key, Msg kind, bool on, bool enabled, std::string label, std::string help) {
        return row(switch_control(c, key, on, enabled, change_handler<bool>(id(key), kind)), std::move(label),
                   std::move(help));
    };

    // The enum value is used directly as the label index, so system, light and dark have to stay
    // in the order of the Appearance values; inserting a label in the middle would select the
    // wrong one.
    PANEL_TRY(appearance,
             choice("appearance", Msg::Appearance,
                    {lookup_catalog_text("appearance.system"), lookup_catalog_text("appearance.light"),
                     lookup_catalog_text("appearance.dark")},
                    static_cast<std::size_t>(pc::general::appearance(g)), true, "外观", ""));
    // Themes are matched by id instead of by enum value, hence choice_by_id in place of the
    // `choice` helper. An id that is not in the list selects the first theme.
    PANEL_TRY(theme_row, row(choice_by_id(c, "theme", themes, theme, change_handler<Choice>(id("theme"), Msg::Theme)),
                            "主题", "只对岚栖渲染器生效；樱花只有浅色，其余主题按上面的外观切换浅色与深色。"));
    // Used twice: as the selected layout, and to enable the grid switch below.
    const bool horizontal = g.layout == pc::LayoutMode::Horizontal;
    PANEL_TRY(layout, choice("layout", Msg::Layout, {lookup_catalog_text("layout.vertical"), lookup_catalog_text("layout.horizontal")},
                            horizontal ? 1 : 0, true, "排布", "横排时只给高亮的候选显示译词。"));
    // Greyed out in the vertical layout, but still showing the stored value, so switching the
    // layout back and forth does not lose it.
    PANEL_TRY(grid, flag("horizontal_grid", Msg::HorizontalGrid, g.horizontal_grid, horizontal, "多行展开",
                        "勾上后横排下 ↑ / ↓ 把一行展开成 6 行矩阵并换行，← / → 在候选之间移动（← 顶到第一个候选后接着按可移动拼音光标，→ 移回末尾后恢复移动候选），第一排再按 ↑ 回到第一个候选，Esc 第一下先收回；不勾（缺省）按键与以前一样。"));
    PANEL_TRY(renderer, choice("renderer", Msg::Renderer,
                              {lookup_catalog_text("renderer.veltrana"), lookup_catalog_text("renderer.system")},
                              g.renderer == pc::CandidateRenderer::System ? 1 : 0, true, "渲染引擎",
                              "岚栖渲染器让候选窗口在各平台一致。"));
    // Text still being typed wins over the stored font. A pending empty string is a value too, so
    // a box the user has just cleared stays cleared instead of falling back to `g.font`.
    const std::string font_text = s.pending_font.value_or(g.font);
    PANEL_TRY(font_box, text_control(c, "font", font_text, "系统字体", 260, false,
                                     change_handler<std::string>(id("font"), Msg::FontTyped)));
    // Shown while the typed name is not an installed family.
    const bool typed_match = find_font(s.font_families, base::text::trim(font_text)).has_value();
    // Once the trimmed text names an installed family there is nothing left to suggest, and the
    // list is empty. Both calls trim, so a stray space around the name does not bring the
    // suggestions back.
    const std::vector<std::string> suggestions =
        typed_match ? std::vector<std::string>() : font_suggestions(s.font_families, base::text::trim(font_text));
    // The suggestion list takes the text box as its anchor, so the box must be built first and
    // only the combined node goes into the row. Typing sends FontTyped, while choosing an entry
    // sends FontPicked with the full family name.
    PANEL_TRY(font, row(suggestion_list(c, "font", *font_box, suggestions,
                                        [](const std::string& family) {
                                            return SettingsMessage::text(Msg::FontPicked, family);
                                        }),
                       "字体", "只对岚栖渲染器生效；留空用系统字体，没装的字体自动回到系统字体。"));
    // The lower bound is 0, not the smallest readable size, because 0 is a meaningful entry that
    // returns to the theme.
    PANEL_TRY(candidate_size,
             row(number_control(c, "candidate_font_size", shown_size(g.candidate_font_size, theme, "candidate"), 0, 200,
                                true, change_handler<Number>(id("candidate_font_size"), Msg::CandidateFontSize)),
                 "候选字号", "单位是点，清空或填 0 回到主题的字号；行高跟着缩放。只对岚栖渲染器生效。"));
    PANEL_TRY(annotation_size,
             row(number_control(c, "annotation_font_size", shown_size(g.annotation_font_size, theme, "annotation"), 0,
                                200, true, change_handler<Number>(id("annotation_font_size"), Msg::AnnotationFontSize)),
                 "译文字号", "单位是点，清空或填 0 回到主题的字号。只对岚栖渲染器生效。"));
    PANEL_TRY(reset_button, button(c, "reset_font_sizes", "恢复主题字号", SettingsMessage::button(Msg::ResetFontSizes)));
    // A row with empty label and help lets the button stand among the settings like any other row.
    PANEL_TRY(reset, setting_row(c, "", "", *reset_button));
    PANEL_TRY(animations, flag("animations", Msg::Animations, g.animations, true, "过渡动画",
                              "高亮换候选时滑过去、主题里的循环动画。关掉后直接跳到位；系统关了「动画效果」时也不播。"));
    // Same rule as for the appearance: both, inline and window must follow the numeric order of
    // the preedit enum.
    PANEL_TRY(preedit, choice("preedit", Msg::Preedit,
                             {lookup_catalog_text("preedit.both"), lookup_catalog_text("preedit.inline"),
                              lookup_catalog_text("preedit.window")},
                             static_cast<std::size_t>(g.preedit), true, "拼音显示",
                             "「只在候选窗口」时正在敲的拼音不显示在应用里，终端或行内拼音不正常的应用可以选它。"));
    // This switch reads the status bar's own section of the configuration, not `general` like the
    // other rows.
    PANEL_TRY(status_bar, flag("status_bar", Msg::StatusBar, s.config.status_bar.enabled, true, "悬浮状态条",
                              "桌面上常驻、可拖动的小条：点「中 / 英」切换模式（开着双拼时还显示方案名），点「，。」切全角 / 半角标点，点齿轮打开设置。只在当前输入法是岚栖时显示，拖到哪下次还在哪。"));
    // The order here is the order on the page, whatever the order in which the nodes were built
    // above.
    PANEL_TRY(body, stack(c, 16, {*appearance, *theme_row, *layout, *grid, *renderer, *font, *candidate_size,
                                 *annotation_size, *reset, *animations, *preedit, *status_bar}));
    return page_frame(c, "候选窗口", *body);
}

}  // namespace veltrana::panel
