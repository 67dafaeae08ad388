// 云服务: the local sentence model, the cloud suggestions and the
// connection test. The key box is never filled in: the key stays in the
// .env and is not shown again.

#include "pages/pages.hpp"
#include "panel/cloud_job.hpp"

namespace veltrana::panel {

namespace {

// Handler ids of this page live under "cloud"; the dotted part of a key, as in "predict.slots", is
// just part of the name.
HandlerId id(std::string_view control) { return handler_id("cloud", control); }

// Turns the state of the connection test into one line: a running test, then a finished one, with
// a prefix if it failed. Any other state gives an empty string.
std::string status_text(const CloudJob& job) {
    if (std::holds_alternative<CloudRunning>(job)) return "测试中…";
    if (const auto* r = std::get_if<CloudResult>(&job)) return r->failed ? "失败：" + r->text : r->text;
    return "";
}

}  // namespace

// Shows three groups: the local model, the suggestions, and the connection with its test. The test
// itself does not run here; the button sends a message and the page only displays what
// `s.cloud_job` holds when it is built.
Node cloud_page(Ctx& c, const Settings& s) {
    const auto& p = s.config.predict;
    const auto row = [&](Node control, std::string label, std::string help) -> Node {
        // Passes a build error through untouched, so one PANEL_TRY per row covers both the control
        // and the row around it.
        if (!control) return control;
        return setting_row(c, std::move(label), std::move(help), *control);
    };
    const auto flag = [&](std::string_view key, Msg kind, bool on, std::string label, std::string help) {
        return row(switch_control(c, key, on, true, change_handler<bool>(id(key), kind)), std::move(label),
                   std::move(help));
    };
    const auto number = [&](std::string_view key, Msg kind, std::uint64_t v, double min, double max,
                            std::string label, std::string help) {
        // The number field works in doubles, so the unsigned setting is converted; within the
        // ranges used below the conversion is exact.
        return row(number_control(c, key, static_cast<double>(v), min, max, true, change_handler<Number>(id(key), kind)),
                   std::move(label), std::move(help));
    };
    const auto text_row = [&](std::string_view key, Msg kind, const std::string& v, std::string placeholder,
                              bool secret, std::string label, std::string help) {
        // At least 240 units; the key box's placeholder needs more.
        const float width = placeholder.empty() ? 240 : 320;
        // The placeholder is moved away in this call, so the width had to be derived from it
        // beforehand. Of the three text rows only the key has a placeholder and gets 320 units;
        // the address and the model name get 240.
        return row(text_control(c, key, v, std::move(placeholder), width, secret,
                                change_handler<std::string>(id(key), kind)),
                   std::move(label), std::move(help));
    };

    // The one switch on this page that comes from `config.model`; the others read
    // `config.predict`.
    PANEL_TRY(model, flag("model.enabled", Msg::LocalModel, s.config.model.enabled, "本地整句模型",
                         "随包的小模型在本机给整句候选重新排序，全程离线；停键后几十毫秒生效。关掉只用词库统计。"));
    PANEL_TRY(enabled, flag("predict.enabled", Msg::PredictEnabled, p.enabled, "启用云联想",
                           "开启后组句时会把光标附近的几十个字发给下面的服务，让模型补全整句、联想下文；密钥框里的内容不发送。"));
    PANEL_TRY(automatic, flag("predict.automatic", Msg::PredictAutomatic, p.automatic, "停顿后自动联想",
                             "默认开启；关闭后可在组句中按 Ctrl+Alt+J 手动联想。译词自动补充及选中文字翻译继续按原设置工作。"));
    // Bounds are in milliseconds: a pause from 0.1 to 10 seconds.
    PANEL_TRY(debounce, number("predict.debounce_ms", Msg::DebounceMs, p.debounce_ms, 100, 10000,
                              "自动联想等待（毫秒）", "默认停键 300 毫秒；继续输入会重新计时。手动联想跳过这段等待。"));
    // The gap between requests runs from 1 to 60 seconds and is separate from the typing pause
    // above: a pause that has elapsed can still have to wait for this one.
    PANEL_TRY(interval, number("predict.min_interval_ms", Msg::MinIntervalMs, p.min_interval_ms, 1000, 60000,
                              "最短请求间隔（毫秒）",
                              "默认 3000 毫秒；自动和手动联想均需等待，期间只保留最新输入。缓存命中直接复用。"));
    // Zero is a valid choice and means sentence completion alone, so it must not be treated as
    // "unset".
    PANEL_TRY(slots, number("predict.slots", Msg::Slots, p.slots, 0, 9, "云端词格数",
                           "自动联想补在首页末尾，空格选本地首项；手动触发的词按推荐顺序放到前面的空位。0 = 只要整句补全。"));
    PANEL_TRY(sentence, flag("predict.sentence", Msg::Sentence, p.sentence, "整句补全",
                            "preedit 右侧给出整句补全，按 Tab 采用。"));
    PANEL_TRY(url, text_row("predict.base_url", Msg::BaseUrl, p.base_url, "", false, "接口地址", ""));
    PANEL_TRY(model_name, text_row("predict.model", Msg::PredictModel, p.model, "", false, "模型", ""));
    // Never pre-filled: what the user typed before is not shown again.
    PANEL_TRY(key, text_row("predict.api_key", Msg::ApiKey, "", "留空则读环境变量 VELTRANA_API_KEY", true, "API 密钥",
                           "只保存在这台电脑上，不会随配置文件导出，也不显示已填的值。留空则读环境变量 VELTRANA_API_KEY。"));
    // The button carries no address, model or key; its message only asks for a test.
    PANEL_TRY(test_button, button(c, "cloud.test", "测试连接", SettingsMessage::button(Msg::CloudTest)));
    // Built even while the text is empty, so the element registered next exists before the first
    // test as well as after it.
    PANEL_TRY(status, hint_text(c, status_text(s.cloud_job)));
    // Gives the status line a fixed name of its own. The node must have been built successfully by
    // now, because it is dereferenced here.
    c.f.register_element(*status, "cloud-status", std::nullopt, {}, {});
    PANEL_TRY(test_stack, stack(c, 8, {*test_button, *status}));
    PANEL_TRY(test_row, inline_row(c, "", *test_stack));
    // A growable list, unlike the fixed lists of the other two groups, because the warning below
    // joins it only for some addresses.
    std::vector<NodeId> connection{*url, *model_name, *key, *test_row};
    // Judged from the configured address each time the page is built, so the warning comes and
    // goes with the address and does not depend on a test having run.
    if (!key_may_travel_to(p.base_url)) {
        // Said before the test is pressed, not only after.
        PANEL_TRY(warning, hint_text(c, "注意：接口地址是明文 http 且不在本机，测试和联想会把密钥明文发出去；请改用 https。"));
        // Appended before the general hint, so the warning sits directly under the test row.
        connection.push_back(*warning);
    }
    PANEL_TRY(hint, hint_text(c, "用上面填的地址、模型、密钥发一条最小请求。走不通时先查这里；Server 进程看不到终端里的代理变量。"));
    // Last in the group in both cases, with or without the warning.
    connection.push_back(*hint);

    PANEL_TRY(local, section_list(c, "本地输入", {*model}));
    PANEL_TRY(ai, section_list(c, "AI 候选", {*enabled, *automatic, *debounce, *interval, *slots, *sentence}));
    // Takes the list only now that the optional warning and the hint are in it; a node pushed
    // later would not be shown.
    PANEL_TRY(service, section(c, "服务连接", connection));
    PANEL_TRY(body, stack(c, 24, {*local, *ai, *service}));
    return page_frame(c, "云服务", *body);
}

}  // namespace veltrana::panel
