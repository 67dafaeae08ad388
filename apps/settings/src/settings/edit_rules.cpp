/*
 * Works out plain values for configuration edits and writes nothing itself: two functions return
 * lists of writes for the caller to carry out in order, and two return the font size and weight in
 * effect. The font functions share one fallback, from the configured value to the theme's style to
 * a fixed number. No state is kept between calls.
 */
#include "settings/edit_rules.hpp"

#include <cmath>

#include "veltrana-platform/config/model.hpp"

namespace veltrana::settings::config {

namespace {

// NaN and the infinities fail as well as zero and negative numbers, so a size of 0 counts as not
// set and the next source is tried.
bool set_size(float v) { return std::isfinite(v) && v > 0; }

// Gives null for a style the theme lacks, which both callers test for; the result points into the
// theme's table, so it is read at once and not kept.
const render::theme::StyleEntry* theme_style(const render::Renderer& theme, std::string_view name) {
    const auto& styles = theme.text_styles().styles;
    auto it = styles.find(name);
    return it == styles.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<ResetWrite> reset_writes() {
    using Value = decltype(ResetWrite::value);
    const auto str = [](std::string_view v) { return Value(std::string(v)); };
    return {
        {{"general", "page_keys"}, str("[]")},
        {{"shortcut", "expression"}, str("v")},
        {{"shortcut", "question"}, str("u")},
        {{"shortcut", "question_mark"}, Value(false)},
        {{"shortcut", "translation"}, str("control")},
        {{"shortcut", "translation_second"}, str("control+shift")},
        {{"shortcut", "translate_selection"}, str("control+option+t")},
        {{"shortcut", "predict"}, str("control+option+j")},
        {{"shortcut", "translate_panel"}, str("control+option+y")},
        {{"shortcut", "highlight_keys"}, str("updown")},
        {{"shortcut", "extra_page_keys"}, Value(std::vector<std::string>{})},
        {{"shortcut", "toggle_punctuation"}, str("")},
        {{"shortcut", "toggle_traditional"}, str("")},
        {{"shortcut", "single_chars"}, str("control+d")},
        {{"shortcut", "next_word"}, str("control+v")},
        {{"shortcut", "commit_candidate"}, str("space")},
        {{"shortcut", "commit_raw"}, str("enter")},
    };
}

std::vector<ModeKeyWrite> mode_key_writes(std::string_view which, char32_t key,
                                          const platform::config::ModeKeys& current) {
    const bool expression = which == "expression";
    const char32_t mine = expression ? current.expression : current.question;
    const char32_t other = expression ? current.question : current.expression;
    std::vector<ModeKeyWrite> writes;
    // With expression on v and question on u, choosing u for expression gives question = v, then
    // expression = u. Choosing v again gives one write.
    if (key == other) writes.push_back({expression ? "question" : "expression", mine});
    writes.push_back({expression ? "expression" : "question", key});
    return writes;
}

float effective_font_size(const platform::config::GeneralConfig& general, const render::Renderer& theme,
                          std::uint8_t which) {
    const float configured = which == 0 ? general.candidate_font_size : general.annotation_font_size;
    if (set_size(configured)) return configured;
    const auto* style = theme_style(theme, which == 0 ? "candidate" : "annotation");
    if (style && set_size(style->size)) return style->size;
    return 13;
}

std::uint16_t effective_candidate_weight(const platform::config::GeneralConfig& general,
                                         const render::Renderer& theme) {
    if (auto w = platform::config::general::candidate_font_weight(general)) return *w;
    const auto* style = theme_style(theme, "candidate");
    // A style weight of 0 counts as unset and falls through to 400.
    if (style && style->weight != 0) return style->weight;
    return 400;
}

}  // namespace veltrana::settings::config
