// 关于: version and build, the update check, links, folders, log packing,
// the two update settings, data attributions, privacy and support notes.

#include "pages/pages.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-update/checker.hpp"
#include "veltrana-update/version.hpp"

#ifndef VELTRANA_LEGACY_BUILD
// Used when the build defines no value of its own, so that the page still has something to print
// on its build line.
#define VELTRANA_LEGACY_BUILD "HEAD@00000000 (1970-01-01)"
#endif

namespace veltrana::panel {

namespace pc = platform::config;

namespace {

// Prefixes the page name. The change handlers below pass the same control name here as they give
// to the control itself, so the two strings should be changed together.
HandlerId id(std::string_view control) { return handler_id("about", control); }

// Shown near the bottom of the page in this order, one line for each pair, with a full-width colon
// between label and source.
constexpr std::pair<std::string_view, std::string_view> attributions[] = {
    {"词库", "开源中文词频与拼音数据（各自的开源许可，详见安装目录的 licenses）"},
    {"语言模型", "由公开中文语料统计而成的 n-gram 模型"},
    {"释义表", "开放词典数据（CC BY-SA 等）"},
    {"emoji", "Unicode emoji 数据（Unicode 许可）"},
    {"英文词表", "开放英文词频表"},
    {"词汇等级", "公开的分级词表"},
    {"五笔码表", "开源五笔 86 码表"},
    {"笔画码表", "开源汉字笔画数据"},
};

}  // namespace

// Works the offer out from the stored update state, the built-in version and the current settings
// on each call. The status text and the download button both ask this function, so they agree for
// the same settings. A channel other than Beta counts as Stable.
std::optional<update::Available> offered_release(const Settings& s) {
    const update::Settings settings{s.config.update.check, s.config.update.channel == pc::UpdateChannel::Beta
                                                               ? update::Channel::Beta
                                                               : update::Channel::Stable};
    return update::checker::available_from_state(s.update_state, update::version::current(built_in_version), settings);
}

// The first case that applies wins, so the order is part of the behaviour. A running check hides
// the error of an earlier one, an error hides an offer, and an offer is shown even on a
// development build. With no error, no offer and a release build, a checked_at of 0 gives an empty
// text and any other value reports the program as up to date.
std::string update_status(const Settings& s) {
    if (s.update_running) return "正在检查…";
    if (s.update_error) return "检查失败：" + *s.update_error;
    if (auto offer = offered_release(s)) return "有新版本 " + offer->version;
    if (update::version::is_dev_build(update::version::current(built_in_version))) return "本地开发版，不检查更新";
    if (s.update_state.checked_at != 0) return "已是最新版本";
    return "";
}

Node about_page(Ctx& c, const Settings& s) {
    PANEL_TRY(product, text(c, "岚栖 Windows " + std::string(built_in_version), 16));
    PANEL_TRY(build, hint_text(c, "构建 " + std::string(VELTRANA_LEGACY_BUILD)));
    std::vector<NodeId> links;
    // Each entry holds the button's key, its label and the message it sends. All of them deduce to
    // the same tuple type, two const char* and a Msg, which the braced list needs in order to be
    // looped over.
    for (const auto& [key, label, kind] : {std::tuple{"website", "官网", Msg::OpenWebsite},
                                           std::tuple{"code_host", "GitHub", Msg::OpenCodeHost},
                                           std::tuple{"data_folder", "打开数据目录", Msg::OpenDataFolder},
                                           std::tuple{"log_folder", "打开日志目录", Msg::OpenLogFolder},
                                           std::tuple{"export_logs", "打包日志到桌面", Msg::ExportLogs}}) {
        PANEL_TRY(b, button(c, key, label, SettingsMessage::button(kind)));
        links.push_back(*b);
    }
    PANEL_TRY(link_row, row_stack(c, 8, links));
    PANEL_TRY(licence, hint_text(c, ""));
    PANEL_TRY(check_switch, switch_control(c, "update.check", s.config.update.check, true,
                                          change_handler<bool>(id("update.check"), Msg::UpdateCheck)));
    PANEL_TRY(check_row, setting_row(c, "自动检查更新", "每天向官网读一次版本列表，有新版在这里提示，不会自动下载安装。",
                                    *check_switch));
    // The selected entry is given by index: Beta is 1 and everything else is 0, so the labels must
    // stay in the order stable, beta.
    PANEL_TRY(channel_choice,
             choice_control(c, "update.channel",
                            {platform::catalog::lookup_catalog_text("channel.stable"), platform::catalog::lookup_catalog_text("channel.beta")},
                            s.config.update.channel == pc::UpdateChannel::Beta ? 1 : 0, true,
                            change_handler<Choice>(id("update.channel"), Msg::UpdateChannel)));
    PANEL_TRY(channel_row, setting_row(c, "更新渠道", "测试版渠道还会提示 alpha / beta / rc 版本。", *channel_choice));
    std::vector<NodeId> update_items;
    PANEL_TRY(check_now, button(c, "check_now", "立即检查", SettingsMessage::button(Msg::CheckNow)));
    update_items.push_back(*check_now);
    // The button exists only while there is an offer, so the row holds two or three items: check,
    // download if offered, status.
    if (offered_release(s)) {
        PANEL_TRY(download, button(c, "download", "下载新版", SettingsMessage::button(Msg::OpenDownload), true));
        update_items.push_back(*download);
    }
    // Added last and without a condition; when there is nothing to report it is a hint with empty
    // text.
    PANEL_TRY(status, hint_text(c, update_status(s)));
    update_items.push_back(*status);
    PANEL_TRY(update_row, row_stack(c, 12, update_items));
    PANEL_TRY(heading, text(c, "数据来源与署名", c.look.m.font_size, 600));
    std::vector<NodeId> lines;
    for (const auto& [label, source] : attributions) {
        PANEL_TRY(line, text(c, std::string(label) + "：" + std::string(source), c.look.m.font_size - 1));
        lines.push_back(*line);
    }
    PANEL_TRY(sources, stack(c, 6, lines));
    PANEL_TRY(privacy, hint_text(c, "岚栖不上传任何数据。开着「自动检查更新」时每天从官网读一次版本列表，请求里不带任何标识，可以在上面关掉；"
                                   "开着云联想时，光标附近的文字和拼音直接发给云服务页设置的 AI 服务（默认 DeepSeek），不经过我们；"
                                   "高级页的输入日志只留在这台电脑上，可以关掉或清空。"));
    PANEL_TRY(support, hint_text(c, "遇到问题时按「打包日志到桌面」，把生成的 zip 文件发给我们（里面是三个程序的日志和不含密钥的配置文件）；"
                                   "日志默认不记录你打的内容。排序问题我们可能请你在高级页临时打开详细日志。"));
    // The order of this list is the order of the blocks on the page; a block built above but left
    // out here would not be part of the page body.
    PANEL_TRY(body, stack(c, 16, {*product, *build, *link_row, *licence, *check_row, *channel_row, *update_row, *heading,
                                 *sources, *privacy, *support}));
    return page_frame(c, "关于", *body);
}

}  // namespace veltrana::panel
