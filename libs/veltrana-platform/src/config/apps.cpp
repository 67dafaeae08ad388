/*
 * Decides whether English candidates are on for a program, from two lists of name patterns. The
 * reader fills the lists from the configuration, and matches applies them through pattern_matches,
 * with the off list overriding the on list.
 */
#include "veltrana-platform/config/apps.hpp"

#include "section_reader.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::platform::config::apps {

namespace de = base::toml::de;

std::vector<std::string> default_english_candidates_on() {
    static constexpr std::string_view names[] = {
        "chrome.exe",      "msedge.exe",   "firefox.exe",  "brave.exe",    "opera.exe",   "vivaldi.exe",
        "notepad.exe",     "WINWORD.EXE",  "POWERPNT.EXE", "OUTLOOK.EXE",  "ONENOTE.EXE", "ms-teams.exe",
        "wps.exe",         "wpp.exe",      "Weixin.exe",   "WeChat.exe",   "QQ.exe",      "WXWork.exe",
        "DingTalk.exe",    "Feishu.exe",   "Lark.exe",     "Telegram.exe", "Discord.exe", "slack.exe",
        "thunderbird.exe", "Obsidian.exe", "Notion.exe",   "Typora.exe",
    };
    return {std::begin(names), std::end(names)};
}

de::Read<AppsConfig> reader(const base::toml::Node& node) {
    return section::read<AppsConfig>(node, {"AppsConfig", field_names},
                                     [](AppsConfig& out, std::size_t i, const section::Node& v) {
                                         // Index 0 is the on list and any other index the off
                                         // list, so this choice depends on the order of
                                         // field_names.
                                         return de::assign(i == 0 ? out.english_candidates_on
                                                                  : out.english_candidates_off,
                                                           section::texts(v));
                                     });
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them
// alone.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The lists name Windows programs ("code.exe"); other systems name the same
// program without the suffix ("code"), so a whole name is compared without
// it on either side.
std::string_view without_exe(std::string_view name) {
    constexpr std::string_view suffix = ".exe";
    // The name must be longer than the suffix, so a name that is just ".exe" is kept and never
    // becomes empty.
    if (name.size() > suffix.size() &&
        base::text::eq_ignore_ascii_case(name.substr(name.size() - suffix.size()), suffix)) {
        name.remove_suffix(suffix.size());
    }
    return name;
}

}  // namespace

// A trailing '*' makes the pattern a prefix; otherwise the whole name must match. Both ignore
// ASCII case. "Note*" matches "notepad.exe" on its first 4 bytes, and "code" matches "Code.exe"
// because the suffix is dropped. A prefix is compared with the full name, suffix included.
bool pattern_matches(std::string_view pattern, std::string_view exe) {
    pattern = base::text::trim(pattern);
    if (!pattern.empty() && pattern.back() == '*') {
        std::string_view prefix = pattern.substr(0, pattern.size() - 1);
        if (exe.size() < prefix.size()) return false;
        // A prefix that ends inside a character of the name names no prefix
        // of it.
        if (exe.size() > prefix.size() && is_continuation(exe[prefix.size()])) return false;
        return base::text::eq_ignore_ascii_case(exe.substr(0, prefix.size()), prefix);
    }
    return base::text::eq_ignore_ascii_case(without_exe(exe), without_exe(pattern));
}

bool matches(const AppsConfig& apps, std::optional<std::string_view> exe) {
    // Without a program name no pattern can be compared, so only a bare "*" in the on list, which
    // stands for every program, turns the candidates on.
    if (!exe) {
        for (const std::string& p : apps.english_candidates_on) {
            if (base::text::trim(p) == "*") return true;
        }
        return false;
    }
    auto any_matches = [&](const std::vector<std::string>& patterns) {
        for (const std::string& p : patterns) {
            if (pattern_matches(p, *exe)) return true;
        }
        return false;
    };
    // A program in both lists is off: "*" in the on list with "code.exe" in the off list means
    // everywhere but there.
    return any_matches(apps.english_candidates_on) && !any_matches(apps.english_candidates_off);
}

}  // namespace veltrana::platform::config::apps
