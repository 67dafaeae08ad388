// Lookups in a catalog: building its maps once, the fallback chain and
// placeholder filling.

#include <algorithm>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/text/case.hpp"

namespace tessaline::i18n::catalog {

namespace {

using veltrana::base::text::eq_ignore_ascii_case;

// Returns a pointer into the table rather than a copy, because the caller turns it into an index.
// With duplicate codes the first one wins.
const LocaleText* find_locale(std::span<const LocaleText> locales, std::string_view code) {
    auto it = std::find_if(locales.begin(), locales.end(),
                           [&](const LocaleText& l) { return eq_ignore_ascii_case(l.code, code); });
    return it == locales.end() ? nullptr : &*it;
}

// Null means the key is absent; a text that is present but empty is still found, and so ends the
// fallback.
const std::string* find_text(const TextMap& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::span<const TextMap> Catalog::init() const {
    // The maps are stored only after loading has finished. If loading throws, the flag stays unset
    // and the next call tries again.
    std::call_once(built_, [this] { texts_ = new std::vector<TextMap>(load_all_locales(locales_)); });
    return *texts_;
}

std::string_view lookup_catalog_text(const Catalog& catalog, std::string_view key) {
    std::span<const TextMap> texts = catalog.init();
    std::span<const LocaleText> locales = catalog.locales();
    // Read once, so a locale change on another thread cannot mix two languages within one lookup.
    std::string_view locale = current_locale();

    // Only a locale the table lacks falls back to its language part: a
    // zh-Hant that lacks a key goes to English, not to zh.
    const LocaleText* chosen = find_locale(locales, locale);
    // For example "fr-CA" retries as "fr". A code without "-" is searched again whole, which finds
    // nothing new.
    if (!chosen) chosen = find_locale(locales, locale.substr(0, locale.find('-')));
    if (chosen) {
        // The offset of the chosen pair serves as the map's index, which relies on
        // load_all_locales giving one map per pair in table order.
        if (const std::string* text = find_text(texts[chosen - locales.data()], key)) return *text;
    }
    for (std::size_t i = 0; i < locales.size(); ++i) {
        // This comparison is exact, unlike find_locale, and only the first "en" pair is consulted.
        if (locales[i].code != "en") continue;
        if (const std::string* text = find_text(texts[i], key)) return *text;
        break;
    }
    if (!texts.empty()) {
        if (const std::string* text = find_text(texts.front(), key)) return *text;
    }
    return key;
}

// The order of the arguments matters. With "{a}{b}", a = "{b}" and then b = "x", the first pass
// gives "{b}{b}" and the second "xx"; with b applied first the result is "{b}x".
std::string fill_placeholders(std::string_view text, std::span<const Arg> args) {
    std::string out(text);
    std::string pattern;
    for (const Arg& arg : args) {
        // The braces keep the pattern from being empty even for an empty name, so the search below
        // always moves forward.
        pattern.assign("{").append(arg.name).append("}");
        if (out.find(pattern) == std::string::npos) continue;
        std::string next;
        next.reserve(out.size());
        std::size_t pos = 0;
        // Non-overlapping, from the start; the value put in is not searched
        // again for this argument, only by the arguments after it.
        for (std::size_t hit; (hit = out.find(pattern, pos)) != std::string::npos; pos = hit + pattern.size()) {
            next.append(out, pos, hit - pos).append(arg.value);
        }
        // Copies what follows the last hit; when the text ends with the placeholder, pos equals
        // the size and nothing is added.
        next.append(out, pos);
        out = std::move(next);
    }
    return out;
}

std::string text_with_args(const Catalog& catalog, std::string_view key, std::span<const Arg> args) {
    return fill_placeholders(lookup_catalog_text(catalog, key), args);
}

std::vector<std::pair<std::string_view, std::string_view>> Catalog::languages() const {
    std::span<const TextMap> texts = init();
    std::vector<std::pair<std::string_view, std::string_view>> out;
    out.reserve(locales_.size());
    for (std::size_t i = 0; i < locales_.size(); ++i) {
        const std::string* name = find_text(texts[i], "meta.name");
        // Both views borrow data that outlives the result: the name from the maps, which are never
        // freed, the code from the embedded table.
        out.emplace_back(locales_[i].code, name ? std::string_view(*name) : locales_[i].code);
    }
    return out;
}

std::vector<std::string_view> Catalog::texts_in_all_locales(std::string_view key) const {
    std::span<const TextMap> texts = init();
    std::vector<std::string_view> out;
    for (const TextMap& map : texts) {
        const std::string* text = find_text(map, key);
        // Compares contents, so two locales that share a wording yield one entry, at the position
        // of the first.
        if (text && std::find(out.begin(), out.end(), std::string_view(*text)) == out.end()) out.push_back(*text);
    }
    return out;
}

}  // namespace tessaline::i18n::catalog
