/*
 * Checks how a parsed configuration becomes the options the engine runs on. Each test fills a
 * default Config, passes it through engine_options_from_config and compares the resulting fields,
 * so values left unset take part as defaults. The cases cover numbers pulled into range, shortcuts
 * and commit keys that collide, a position that needs both coordinates, and settings that pass
 * through nearly unchanged. Several tests change one Config step by step, so earlier assignments
 * still hold in later conversions.
 */
#include "options/engine_options.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::options {
namespace {

namespace cfg = platform::config;

TEST(EngineOptions, Clamps) {
    struct Case {
        std::uint64_t page_size;
        std::uint8_t opacity, hint_size, bar_size;
        std::uint64_t want_page;
        std::uint8_t want_opacity, want_hint, want_bar;
    };
    // Four inputs, then the four expected results in the same order. Row one lifts page size 0 to
    // 1, opacity 10 to 30 and bar size 59 to 60; row two lowers 12 to 9, 255 to 100 and 200 to
    // 150. Hint sizes 61 and 150 come back as given.
    const Case cases[] = {{0, 10, 61, 59, 1, 30, 61, 60}, {12, 255, 150, 200, 9, 100, 150, 150}};
    for (const Case& c : cases) {
        cfg::Config config;
        config.general.page_size = c.page_size;
        config.general.key_hint_opacity = c.opacity;
        config.general.key_hint_size = c.hint_size;
        config.status_bar.size = c.bar_size;
        const EngineOptions o = engine_options_from_config(config);
        EXPECT_EQ(o.page_size, c.want_page);
        EXPECT_EQ(o.key_hint_opacity, c.want_opacity);
        EXPECT_EQ(o.key_hint_size, c.want_hint);
        EXPECT_EQ(o.status_bar_size, c.want_bar);
    }
}

TEST(EngineOptions, TranslationModifiers) {
    cfg::Config config;
    config.shortcut.translation = {.control = true};
    config.shortcut.translation_second = {.control = true};
    EngineOptions o = engine_options_from_config(config);
    EXPECT_EQ(o.translation_modifiers, (ModifierSet{.ctrl = true}));
    // Both sets were configured as Ctrl alone; the second gains Shift so the two stay distinct.
    EXPECT_EQ(o.translation_second_modifiers, (ModifierSet{.ctrl = true, .shift = true}));

    config.shortcut.translation = {.alt = true};
    config.shortcut.translation_second = {.alt = true, .shift = true};
    o = engine_options_from_config(config);
    EXPECT_EQ(o.translation_modifiers, (ModifierSet{.alt = true}));
    // Already different from the first set, so it is kept as configured.
    EXPECT_EQ(o.translation_second_modifiers, (ModifierSet{.shift = true, .alt = true}));
}

TEST(EngineOptions, ShortcutConflicts) {
    cfg::Config config;
    EngineOptions o = engine_options_from_config(config);
    EXPECT_EQ(o.single_chars, (Shortcut{.ch = U'd', .ctrl = true}));
    EXPECT_EQ(o.next_word, (Shortcut{.ch = U'v', .ctrl = true}));

    // A digit with the translation modifiers picks translations.
    config.shortcut.single_chars = cfg::shortcut::ctrl('1');
    EXPECT_FALSE(engine_options_from_config(config).single_chars.is_set());

    // The key of another shortcut.
    config.shortcut.single_chars = config.shortcut.translate_selection;
    EXPECT_FALSE(engine_options_from_config(config).single_chars.is_set());

    // next_word equal to the configured single_chars.
    config.shortcut.single_chars = cfg::shortcut::ctrl('k');
    config.shortcut.next_word = cfg::shortcut::ctrl('k');
    o = engine_options_from_config(config);
    // The clash costs only next_word its key; single_chars keeps Ctrl+K.
    EXPECT_TRUE(o.single_chars.is_set());
    EXPECT_FALSE(o.next_word.is_set());

    config.shortcut.toggle_traditional = cfg::shortcut::ctrl_alt('t');
    EXPECT_FALSE(engine_options_from_config(config).toggle_traditional.is_set());
}

TEST(EngineOptions, CommitKeysAndStatusBar) {
    cfg::Config config;
    config.shortcut.commit_candidate = cfg::CommitKey::enter();
    config.shortcut.commit_raw = cfg::CommitKey::enter();
    config.status_bar.x = 10;
    EngineOptions o = engine_options_from_config(config);
    // With Enter configured for both, raw keeps it and candidate moves to Space.
    EXPECT_EQ(o.commit_keys.candidate, cfg::CommitKey::space());
    EXPECT_EQ(o.commit_keys.raw, cfg::CommitKey::enter());
    // Only x is set so far, and one coordinate yields no position.
    EXPECT_FALSE(o.status_bar_position);
    config.status_bar.y = -4;
    o = engine_options_from_config(config);
    // Negative coordinates are kept, not raised to zero.
    EXPECT_EQ(o.status_bar_position, (std::pair<std::int32_t, std::int32_t>{10, -4}));
}

TEST(EngineOptions, PlainCopies) {
    cfg::Config config;
    config.general.font = "  Noto Sans  ";
    config.general.traditional_variant = "taiwan";
    config.predict.enabled = true;
    config.predict.slots = 5;
    config.apps.english_candidates_off = {"code.exe"};
    const EngineOptions o = engine_options_from_config(config);
    // Surrounding spaces go, the inner one stays.
    EXPECT_EQ(o.font, "Noto Sans");
    EXPECT_TRUE(o.traditional);
    EXPECT_TRUE(o.cloud_enabled);
    EXPECT_EQ(o.cloud_slots, 5u);
    EXPECT_EQ(o.english_candidates_off, std::vector<std::string>{"code.exe"});
    EXPECT_EQ(o.user_themes_fingerprint, 0u);
}

}  // namespace
}  // namespace veltrana::server::options
