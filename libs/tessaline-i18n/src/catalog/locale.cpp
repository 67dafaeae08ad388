// The process's UI locale: chosen, normalised and stored once for every
// catalog of the process.

#include <cstdlib>
#include <forward_list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "veltrana-base/text/utf16.hpp"
#endif

namespace tessaline::i18n::catalog {

namespace {

constexpr std::string_view fallback_locale = "zh-Hans";

struct LocaleState {
    // Serialises set_locale from start to end.
    std::mutex set_mutex;
    std::shared_mutex lock;
    const std::string* current = nullptr;
    // Every code ever stored; nodes never move or go, so a code handed out
    // stays valid however the locale changes later.
    std::forward_list<std::string> stored;
};

LocaleState& state() {
    static LocaleState* s = new LocaleState();
    return *s;
}

// The user's first preferred UI language as the system names it, if any.
std::optional<std::string> system_ui_language() {
#ifdef _WIN32
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return std::nullopt;
    std::wstring buffer(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size) || count == 0) {
        return std::nullopt;
    }
    // A list of NUL-ended names; the first is the one in force.
    std::wstring first(buffer.c_str());
    if (first.empty()) return std::nullopt;
    return veltrana::base::text::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(first.data()), first.size()));
#else
    // The POSIX locale variables in their order of precedence; C and POSIX
    // name no language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string_view tag(value);
        if (tag == "C" || tag == "POSIX" || tag.starts_with("C.") || tag.starts_with("POSIX.")) return std::nullopt;
        return std::string(tag);
    }
    return std::nullopt;
#endif
}

bool names_traditional_region(std::string_view piece) {
    using veltrana::base::text::eq_ignore_ascii_case;
    if (piece.size() == 2) {
        return eq_ignore_ascii_case(piece, "hk") || eq_ignore_ascii_case(piece, "mo") ||
               eq_ignore_ascii_case(piece, "tw");
    }
    return piece.size() == 4 && eq_ignore_ascii_case(piece, "hant");
}

}  // namespace

std::string normalize_locale(std::string_view code) {
    std::string text(code.substr(0, code.find_first_of(".@")));
    for (char& c : text) {
        if (c == '_') c = '-';
    }
    std::string_view rest(text);
    std::string_view first = rest.substr(0, rest.find('-'));
    if (first.empty() || !veltrana::base::text::eq_ignore_ascii_case(first, "zh")) return text;
    rest.remove_prefix(first.size());
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the "-"
        std::string_view piece = rest.substr(0, rest.find('-'));
        rest.remove_prefix(piece.size());
        if (names_traditional_region(piece)) return "zh-Hant";
    }
    return std::string(fallback_locale);
}

void store_locale(std::string code) {
    LocaleState& s = state();
    std::unique_lock lock(s.lock);
    if (s.current && *s.current == code) return;
    s.stored.push_front(std::move(code));
    s.current = &s.stored.front();
}

void set_locale(std::string_view request) {
    LocaleState& s = state();
    std::lock_guard serial(s.set_mutex);
    std::string_view trimmed = veltrana::base::text::trim(request);
    std::string code;
    if (!trimmed.empty()) {
        code = normalize_locale(trimmed);
    } else if (auto system = system_ui_language()) {
        code = normalize_locale(*system);
    } else {
        code = fallback_locale;
    }
    store_locale(std::move(code));
}

std::string_view current_locale() {
    LocaleState& s = state();
    {
        std::shared_lock lock(s.lock);
        if (s.current) return *s.current;
    }
    set_locale("");
    std::shared_lock lock(s.lock);
    return s.current ? std::string_view(*s.current) : fallback_locale;
}

}  // namespace tessaline::i18n::catalog
