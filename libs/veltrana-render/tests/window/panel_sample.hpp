/*
 * Builds two fixed PanelView values for the tests that paint the panel, one with a symbol grid and
 * one with a translation box. The second starts as a copy of the first and overrides what differs,
 * so a change to the shared group names reaches both. Each call returns a fresh value that a test
 * may alter.
 */
#pragma once
// A symbol panel and a translation box as the panel window fills them.

#include "veltrana-render/renderer/panel.hpp"

namespace veltrana::render::testing {

inline renderer::PanelView sample_panel() {
    renderer::PanelView v;
    v.groups = {"符号", "表情", "颜文字", "翻译"};
    v.sections = {"标点", "数学", "箭头", "单位", "希腊", "序号"};
    v.current_section = 0;
    v.hint = "Tab 换组 · [ ] 换类 · 双击或空格上屏";
    v.footer = "1/3";
    // A null second string marks a symbol without a caption and becomes nullopt below.
    const char* symbols[][2] = {{"，", "逗号"}, {"。", "句号"}, {"、", "顿号"}, {"；", "分号"}, {"：", "冒号"},
                                {"？", "问号"}, {"！", "叹号"}, {"……", "省略号"}, {"——", "破折号"}, {"·", "间隔号"},
                                {"「", "直角引号"}, {"」", nullptr}, {"『", nullptr}, {"』", nullptr},
                                {"《", "书名号"}, {"》", nullptr}, {"〈", nullptr}, {"〉", nullptr},
                                {"（", "括号"}, {"）", nullptr}, {"【", nullptr}, {"】", nullptr},
                                {"〔", nullptr}, {"〕", nullptr}, {"“", "引号"}, {"”", nullptr}};
    for (const auto& s : symbols)
        v.cells.push_back(renderer::PanelCell{s[0], s[1] ? std::optional<std::string>(s[1]) : std::nullopt});
    // Counting from 0, this selects "……".
    v.selected_cell = 7;
    return v;
}

inline renderer::PanelView sample_translation() {
    renderer::PanelView v = sample_panel();
    v.mode = 0;
    // Index 3 is "翻译" in the inherited groups.
    v.current_group = 3;
    v.sections = {"英语", "日语", "韩语"};
    v.cells.clear();
    v.footer.reset();
    v.hint = "Tab 换组 · [ ] 换语言 · 回车上屏";
    v.text = "你好，世界";
    // Counted in characters, not bytes: the caret stands after "你好".
    v.caret = 2;
    v.candidates = {"Hello, world", "Hi, world", "Hello world"};
    v.selected = 0;
    v.status = "已翻译 · 英语";
    return v;
}

}  // namespace veltrana::render::testing
