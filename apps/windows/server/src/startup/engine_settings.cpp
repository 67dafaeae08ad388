#include "startup/engine_settings.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/config/phrases.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace veltrana::server::startup {

namespace cfg = platform::config;
namespace log = base::log;

void apply_engine_settings(core::engine::Engine& engine, const cfg::Config& config) {
    engine.set_fuzzy_rules(config.fuzzy);
    if (auto problem = engine.set_custom_phrases(cfg::phrases::custom_phrases(config))) {
        VLOG_WARN("veltrana_server::startup", "custom phrase config not applied", log::field("error", *problem));
    }
    apply_engine_fields(engine, config);
    engine.log_session_start(server_version, server_platform);
}

void apply_engine_fields(core::engine::Engine& engine, const cfg::Config& config) {
    const cfg::GeneralConfig& g = config.general;
    engine.set_traditional_variant(cfg::general::traditional_variant(g));
    engine.set_learning(g.learning);
    engine.set_auto_phrase(config.auto_phrase.enabled, config.auto_phrase.max_chars);
    engine.set_mode_keys(config.shortcut.mode_keys);
    const auto [previous_page, next_page] = cfg::general::page_key_pair(g);
    engine.set_aux_code_key(cfg::general::aux_code_key(g), previous_page, next_page);
    engine.aux_code_keep_empty = g.aux_code_keep_empty;
    engine.aux_code_enabled = config.aux_code.enabled;
    engine.aux_code_show = g.aux_code_show;
    engine.show_tones = g.show_tones;
    engine.chinese_first = g.chinese_first;
    engine.pair_punctuation = g.pair_punctuation;
    engine.english_pair_punctuation = g.english_pair_punctuation;
    engine.set_spelling_correction(g.spelling_correction);
    engine.set_emoji_count(g.emoji);
    engine.set_kaomoji_count(g.kaomoji);
    engine.set_symbol_count(g.symbols);
    engine.english_in_chinese = g.english_in_chinese;
    engine.show_english_pronunciation = g.show_english_pronunciation;
    engine.set_english_max_in_chinese(cfg::general::english_max_in_chinese(g));
    engine.set_english_min_position(cfg::general::english_min_position(g));
    engine.auto_space = g.auto_space;
    engine.shift_letter_compose = g.shift_letter == cfg::ShiftLetter::Compose;
    engine.set_half_width_symbols(g.half_width_symbols);
    engine.shuangpin_raw_preedit = g.shuangpin_raw_preedit;
    engine.shuangpin_raw_window = g.shuangpin_raw_window;
    engine.set_shuangpin_full_pinyin(g.shuangpin_full_pinyin);
    engine.set_hold_selections(g.hold_selections);
    // An empty entry would block every candidate; the file keeps it, the
    // engine does not.
    engine.blocked_words.clear();
    for (const std::string& word : config.dictionaries.blocked) {
        if (!word.empty()) engine.blocked_words.push_back(word);
    }
    // Far beyond any pause in typing, and within what the clock can count.
    constexpr std::uint64_t longest = 9'000'000'000ULL;
    const std::uint64_t seconds = std::min(config.model.context_memory_seconds, longest);
    engine.history.set_expiry(seconds == 0 ? std::nullopt
                                           : std::optional<std::chrono::nanoseconds>(std::chrono::seconds(seconds)));
}

}  // namespace veltrana::server::startup
