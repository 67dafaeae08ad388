/*
 * Builds the advanced page as a column of setting rows, some holding buttons and some a switch.
 * Buttons and switches carry a message kind, and the code here does not act on them itself. The
 * page keeps no state: it is derived from the settings it is given.
 */
#include "pages/advanced.hpp"

#include "pages/rows.hpp"

namespace veltrana::panel {
namespace {

Node button_row(Ctx& c, std::string label, std::string help, std::vector<std::pair<std::string, Msg>> buttons) {
    std::vector<NodeId> children;
    for (auto& [text, kind] : buttons) {
        // The widget key is made from the label, so two buttons on this page must not share a
        // label.
        auto b = button(c, "button:" + text, text, SettingsMessage::button(kind));
        if (!b) return b;
        children.push_back(*b);
    }
    auto line = row_stack(c, 8, children);
    if (!line) return line;
    return setting_row(c, std::move(label), std::move(help), *line);
}

}  // namespace

Node advanced_page(Ctx& c, const Settings& s) {
    const auto& g = s.config.general;
    // Results are collected in display order without checking each one; finish_page receives them
    // all, failed ones included.
    std::vector<Node> parts;
    parts.push_back(hint_text(c, "设置改完会自动生效（Server 每秒看一次配置文件）。只有换学习语言要重启 Server。"));
    parts.push_back(button_row(c, "配置文件", "", {{"在记事本中打开", Msg::OpenConfig}}));
    parts.push_back(button_row(c, "数据目录", "", {{"打开数据目录", Msg::OpenDataFolder}}));
    parts.push_back(button_row(c, "日志目录", "输入法、引擎与设置程序的日志都在这一个目录，按天分文件，保留 7 天。",
                               {{"打开日志目录", Msg::OpenLogFolder}, {"打包日志到桌面", Msg::ExportLogs}}));
    // The setting has levels but is shown as a switch: it is on for Debug and off for any other
    // level.
    parts.push_back(rows::switch_setting(c, "advanced", "log_level", "详细日志", "排查问题时临时打开，会记下敲的拼音与上屏文字。",
                               g.log_level == platform::config::LogLevel::Debug, Msg::LogLevel));
    parts.push_back(rows::switch_setting(c, "advanced", "learning", "学习输入习惯",
                               "按你的选择调整候选顺序、记新词与敲错纠正。关掉后不再学，已学的仍参与排序；学习数据在数据目录里。",
                               g.learning, Msg::Learning));
    parts.push_back(rows::switch_setting(c, "advanced", "input_log", "记录输入日志",
                               "每次上屏记一行，只写本机、不上传，用于离线评测与个人模型。", g.input_log, Msg::InputLog));
    parts.push_back(button_row(c, "清空输入日志", "", {{"清空输入日志", Msg::ClearInputLog}}));
    return rows::finish_page(c, "高级", 16, std::move(parts));
}

}  // namespace veltrana::panel
