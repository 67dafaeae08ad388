// The feature sections of config.toml: defaults, every key, positional
// arrays and the values each key refuses.
#include <functional>

#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-platform/config/apps.hpp"
#include "veltrana-platform/config/auto_phrase.hpp"
#include "veltrana-platform/config/aux_code.hpp"
#include "veltrana-platform/config/clipboard.hpp"
#include "veltrana-platform/config/code.hpp"
#include "veltrana-platform/config/dictionaries.hpp"
#include "veltrana-platform/config/fuzzy.hpp"
#include "veltrana-platform/config/local_model.hpp"
#include "veltrana-platform/config/predict.hpp"
#include "veltrana-platform/config/status_bar.hpp"
#include "veltrana-platform/config/update.hpp"

namespace config = veltrana::platform::config;
using config_sections_test::Doc;
using config_sections_test::outcome;
namespace toml = veltrana::base::toml;

namespace {

using Check = std::function<std::string(const toml::Node&)>;

// Wraps a reader so that readers with different result types fit in one table of cases. The reader
// is captured by value because the closure outlives this call.
template <class F>
Check check(F reader) {
    return [reader](const toml::Node& n) { return outcome(reader(n)); };
}

// Parses the body, runs the reader and hands back the plain value for comparison. The Doc is
// destroyed on return, so the value must not refer into the parsed document.
template <class F>
auto read_ok(F reader, const std::string& body) {
    Doc d(body);
    auto r = reader(d.node());
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(r.ok()) << body << "\n" << (r ? "" : r.error().render(d.text));
    using T = std::remove_cvref_t<decltype(*r)>;
    // After a failed read the caller still gets a default record, so its own comparison runs and
    // may add a second failure to the one reported above.
    return r ? std::move(*r) : T{};
}

// The body holds nothing but unknown keys, one of them with a datetime nested in a table in an
// array. A reader has to skip such a value whole, whatever its type, and return the same record as
// default construction.
TEST(ConfigSections, EmptyTablesAndUnknownKeysGiveTheDefaults) {
    // `Enabled` differs from a key in case only, so it is unknown.
    const std::string body = "{ Enabled = true, unknown = [1, { deep = 1979-05-27 }] }";
    EXPECT_EQ(read_ok(config::dictionaries::reader, body), config::DictionariesConfig{});
    EXPECT_EQ(read_ok(config::aux_code::reader, body), config::AuxCodeConfig{});
    EXPECT_EQ(read_ok(config::clipboard::reader, body), config::ClipboardConfig{});
    EXPECT_EQ(read_ok(config::status_bar::reader, body), config::StatusBarConfig{});
    EXPECT_EQ(read_ok(config::predict::reader, body), config::PredictConfig{});
    EXPECT_EQ(read_ok(config::local_model::reader, body), config::LocalModelConfig{});
    EXPECT_EQ(read_ok(config::update::reader, body), config::UpdateConfig{});
    EXPECT_EQ(read_ok(config::fuzzy::reader, body), config::FuzzyRules{});
    EXPECT_EQ(read_ok(config::apps::reader, body), config::AppsConfig{});
    EXPECT_EQ(read_ok(config::auto_phrase::reader, body), config::AutoPhraseConfig{});
    EXPECT_EQ(read_ok(config::code::rules_reader, body), config::CodeRules{});
    // The map reader cannot share the body above: there a key is a scheme name, so `Enabled =
    // true` would be refused as a scheme whose value is not a table.
    EXPECT_TRUE(read_ok(config::code::read_map, "{}").empty());
}

// These records are built without a document, which pins the member initialisers themselves.
// Together with the test above, which compares the readers' results to the same records, a changed
// default shows up here and not as a reader fault.
TEST(ConfigSections, DefaultRecordsHoldTheDocumentedValues) {
    EXPECT_EQ(config::DictionariesConfig{}.domains, std::vector<std::string>{"idioms"});
    EXPECT_TRUE(config::DictionariesConfig{}.base);

    const config::ClipboardConfig clip;
    EXPECT_EQ(clip.edge, config::ClipboardEdge::Bottom);
    EXPECT_EQ(clip.history_limit, 1000u);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(clip.excluded_apps, (std::vector<std::string>{"KeePass", "KeePassXC", "1Password", "Bitwarden"}));
    EXPECT_TRUE(clip.sync_neon);
    // One check covers three switches: it fails as soon as one of them defaults to true.
    EXPECT_FALSE(clip.enabled || clip.paused || clip.sync_enabled);

    EXPECT_EQ(config::StatusBarConfig{}.size, 100);
    EXPECT_FALSE(config::StatusBarConfig{}.x.has_value());

    const config::PredictConfig p;
    EXPECT_FALSE(p.enabled);
    EXPECT_TRUE(p.automatic && p.sentence);
    // Every committed sentence would leave the machine: the user turns it on.
    EXPECT_FALSE(p.vocabulary_translation);
    EXPECT_EQ(p.model, "deepseek-flash");
    EXPECT_FALSE(p.base_url.empty());
    EXPECT_FALSE(p.api_key.has_value());
    EXPECT_EQ(p.api_key_env, "VELTRANA_API_KEY");
    EXPECT_EQ(p.timeout_ms, 5000u);
    EXPECT_EQ(p.debounce_ms, 300u);
    EXPECT_EQ(p.min_interval_ms, 3000u);
    EXPECT_EQ(p.lookback, 64u);
    EXPECT_EQ(p.lookahead, 32u);
    EXPECT_EQ(p.slots, 2u);
    EXPECT_EQ(p.reasoning_effort, "none");

    const config::LocalModelConfig m;
    EXPECT_EQ(m.name, config::LocalModel::Serradel);
    EXPECT_EQ(m.tavun_tier, config::TavunTier::Balanced);
    EXPECT_EQ(m.context_memory_seconds, 60u);
    EXPECT_TRUE(config::UpdateConfig{}.check);

    const config::AppsConfig apps;
    // ASSERT stops the test on a wrong count, because front(), [7] and back() below would be
    // undefined on a list that is too short.
    ASSERT_EQ(apps.english_candidates_on.size(), 28u);
    EXPECT_EQ(apps.english_candidates_on.front(), "chrome.exe");
    EXPECT_EQ(apps.english_candidates_on[7], "WINWORD.EXE");
    EXPECT_EQ(apps.english_candidates_on.back(), "Typora.exe");
    EXPECT_TRUE(apps.english_candidates_off.empty());

    EXPECT_TRUE(config::AutoPhraseConfig{}.enabled);
    EXPECT_EQ(config::AutoPhraseConfig{}.max_chars, 4u);
}

// An empty list or a zero in the document is a value and not an absence: `domains = []` has to
// replace the default `idioms`, and `history_limit = 0` the default 1000. The expected records are
// positional, so a reordered member in a config struct changes what these lines compare.
TEST(ConfigSections, EveryKeyIsRead) {
    auto dict = read_ok(config::dictionaries::reader,
                        "[s]\ndomains = []\nbase = false\ndisabled = ['a']\nblocked = ['', 'abc']\n");
    // The empty string in `blocked` survives, so the reader does not filter list entries.
    EXPECT_EQ(dict, (config::DictionariesConfig{{}, false, {"a"}, {"", "abc"}}));

    auto aux = read_ok(config::aux_code::reader, "[s]\nenabled = true\nscheme = 'zrm'\ndisabled = ['stroke']\n");
    EXPECT_EQ(aux, (config::AuxCodeConfig{true, "zrm", {"stroke"}}));

    auto clip = read_ok(config::clipboard::reader,
                        "[s]\nenabled = true\nedge = 'left'\nhistory_limit = 0\npaused = true\nexcluded_apps = []\n"
                        "sync_enabled = true\nsync_neon = false\ndevice_name = '书房'\n");
    // The last `true` is sync_to_clipboard, which the document leaves out and which therefore
    // keeps its default. The next line reads it as false.
    EXPECT_EQ(clip, (config::ClipboardConfig{true, config::ClipboardEdge::Left, 0, true, {}, true, false, "书房", true}));
    EXPECT_FALSE(read_ok(config::clipboard::reader, "[s]\nsync_to_clipboard = false\n").sync_to_clipboard);

    // No clamp here: the window applies 60..150 itself.
    auto bar = read_ok(config::status_bar::reader, "[s]\nenabled = true\nx = -1200\nsize = 40\n");
    // x may be negative, and y, which is not written, stays nullopt instead of becoming 0.
    EXPECT_EQ(bar, (config::StatusBarConfig{true, -1200, std::nullopt, 40}));

    auto p = read_ok(config::predict::reader,
                     "[s]\nenabled = true\nautomatic = false\nbase_url = 'http://x'\nmodel = 'm'\napi_key = ''\n"
                     "api_key_env = 'K'\ntimeout_ms = 0\ndebounce_ms = 1\nmin_interval_ms = 2\nlookback = 3\n"
                     "lookahead = 4\nslots = 0\nsentence = false\nvocabulary_translation = false\n"
                     "reasoning_effort = 'HIGH'\n");
    // `api_key = ''` is read as a present but empty string, distinct from nullopt; treating a
    // blank key as unset is left to resolve_api_key. Zero for timeout_ms and slots and the
    // upper-case 'HIGH' also pass through as written.
    EXPECT_EQ(p, (config::PredictConfig{true, false, "http://x", "m", std::string(), "K", 0, 1, 2, 3, 4, 0, false,
                                        false, "HIGH"}));

    auto m = read_ok(config::local_model::reader,
                     "[s]\nenabled = true\nname = 'kelmor'\ntavun_tier = 'accurate'\ncontext_memory_seconds = 0\n");
    // 'kelmor' is a second accepted spelling that yields LocalModel::Serradel.
    EXPECT_EQ(m, (config::LocalModelConfig{true, config::LocalModel::Serradel, config::TavunTier::Accurate, 0}));
    EXPECT_EQ(read_ok(config::local_model::reader, "{ name = 'tavun' }").name, config::LocalModel::Tavun);

    auto u = read_ok(config::update::reader, "{ check = false, channel = 'beta' }");
    EXPECT_EQ(u, (config::UpdateConfig{false, config::UpdateChannel::Beta}));

    auto f = read_ok(config::fuzzy::reader,
                     "[s]\nz_zh = true\nc_ch = true\ns_sh = true\nn_l = true\nf_h = true\nl_r = true\n"
                     "an_ang = true\nen_eng = true\nin_ing = true\neng_ong = true\ncustom = ['zh=j', 'x']\n"
                     "custom_off = ['zh = j']\n");
    // The reader stores rule texts without parsing them: 'x' has no equals sign and is kept, and
    // 'zh = j' keeps its blanks, so it is not the same string as 'zh=j'.
    EXPECT_EQ(f, (config::FuzzyRules{true, true, true, true, true, true, true, true, true, true, {"zh=j", "x"},
                                     {"zh = j"}}));

    auto apps = read_ok(config::apps::reader, "{ english_candidates_off = ['a.exe'] }");
    // The two lists are independent. Setting the off list leaves the on list at its full default,
    // while an explicit empty on list, two lines down, clears it.
    EXPECT_EQ(apps.english_candidates_on, config::apps::default_english_candidates_on());
    EXPECT_EQ(apps.english_candidates_off, std::vector<std::string>{"a.exe"});
    EXPECT_TRUE(read_ok(config::apps::reader, "{ english_candidates_on = [] }").english_candidates_on.empty());

    auto ap = read_ok(config::auto_phrase::reader, "{ enabled = false, max_chars = 7 }");
    EXPECT_EQ(ap, (config::AutoPhraseConfig{false, 7}));
}

// The number is read as i64 and then brought into 2..10, so -3 gives 2 and 11 gives 10 without an
// error. The smallest i64 is accepted for the same reason, although the field itself is a u32. A
// number beyond i64 is still refused, as MistypedValuesNameTheirKey shows.
TEST(ConfigSections, MaxCharsIsClampedWhileReading) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"-9223372036854775808", 2}, {"-3", 2}, {"0", 2}, {"1", 2}, {"2", 2}, {"10", 10}, {"11", 10}, {"1000", 10},
    };
    for (const auto& [value, want] : cases) {
        EXPECT_EQ(read_ok(config::auto_phrase::reader, std::string("{ max_chars = ") + value + " }").max_chars, want)
            << value;
    }
}

// A section may also be written as an array, matched to the fields by position. A short array is
// accepted, and the fields it does not reach keep their defaults.
TEST(ConfigSections, PositionalArraysAndOtherSectionForms) {
    auto dict = read_ok(config::dictionaries::reader, "[['idioms'], false]");
    EXPECT_EQ(dict, (config::DictionariesConfig{{"idioms"}, false, {}, {}}));
    // Surplus elements are ignored.
    auto bar = read_ok(config::status_bar::reader, "[true, 100, -5, 120, 'surplus']");
    EXPECT_EQ(bar, (config::StatusBarConfig{true, 100, -5, 120}));
    // The order is enabled, x, y, size: two elements set enabled and x, y stays empty and size
    // stays 100.
    EXPECT_EQ(read_ok(config::status_bar::reader, "[true, 100]"), (config::StatusBarConfig{true, 100, {}, 100}));
    EXPECT_EQ(read_ok(config::update::reader, "[false]"), (config::UpdateConfig{false, config::UpdateChannel::Stable}));
    // The clamp holds for the array form too: 99 becomes 10.
    EXPECT_EQ(read_ok(config::auto_phrase::reader, "[true, 99]").max_chars, 10u);
    EXPECT_EQ(read_ok(config::code::rules_reader, "[true]"), (config::CodeRules{true, std::nullopt}));

    const std::pair<Check, const char*> refused[] = {
        {check(config::aux_code::reader), ": invalid type: string \"x\", expected struct AuxCodeConfig"},
        {check(config::dictionaries::reader), ": invalid type: integer `3`, expected struct DictionariesConfig"},
        {check(config::clipboard::reader), ": invalid type: boolean `true`, expected struct ClipboardConfig"},
        {check(config::predict::reader), ": invalid type: datetime, expected struct PredictConfig"},
        // The element keeps its own key name out of the path: it has none.
        {check(config::status_bar::reader), ": invalid type: string \"1\", expected i32"},
    };
    // values[i] belongs to refused[i], so the two arrays must keep the same length and order; the
    // loop takes its bound from `refused`.
    const char* values[] = {"'x'", "3", "true", "1979-05-27", "[true, '1']"};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        Doc d(values[i]);
        EXPECT_EQ(refused[i].first(d.node()), refused[i].second) << values[i];
    }
}

// The path stops at the key: a bad element in `disabled = ['a', 1]` is reported under `disabled`
// without an index. Range faults say "invalid value" (300 for a u8, 3000000000 for an i32), type
// faults "invalid type". A float is a type fault even when whole, so 5000.0 is not taken as 5000.
// Variant names are case-sensitive.
TEST(ConfigSections, MistypedValuesNameTheirKey) {
    struct Case {
        Check read;
        const char* body;
        const char* want;
    };
    const Case cases[] = {
        {check(config::dictionaries::reader), "{ base = 'yes' }", "base: invalid type: string \"yes\", expected a boolean"},
        {check(config::dictionaries::reader), "{ domains = 'idioms' }",
         "domains: invalid type: string \"idioms\", expected a sequence"},
        {check(config::aux_code::reader), "{ disabled = ['a', 1] }", "disabled: invalid type: integer `1`, expected a string"},
        {check(config::clipboard::reader), "{ edge = 'Bottom' }",
         "edge: unknown variant `Bottom`, expected one of `top`, `bottom`, `left`, `right`"},
        {check(config::clipboard::reader), "{ history_limit = 4294967296 }",
         "history_limit: invalid value: integer `4294967296`, expected u32"},
        {check(config::clipboard::reader), "{ device_name = 1 }", "device_name: invalid type: integer `1`, expected a string"},
        {check(config::status_bar::reader), "{ size = 300 }", "size: invalid value: integer `300`, expected u8"},
        {check(config::status_bar::reader), "{ x = 3000000000 }", "x: invalid value: integer `3000000000`, expected i32"},
        {check(config::status_bar::reader), "{ y = 1.0 }", "y: invalid type: floating point `1.0`, expected i32"},
        {check(config::predict::reader), "{ timeout_ms = -1 }", "timeout_ms: invalid value: integer `-1`, expected u64"},
        {check(config::predict::reader), "{ timeout_ms = 5000.0 }",
         "timeout_ms: invalid type: floating point `5000.0`, expected u64"},
        {check(config::predict::reader), "{ slots = '2' }", "slots: invalid type: string \"2\", expected u64"},
        {check(config::predict::reader), "{ api_key = 5 }", "api_key: invalid type: integer `5`, expected a string"},
        {check(config::predict::reader), "{ enabled = 'true' }", "enabled: invalid type: string \"true\", expected a boolean"},
        {check(config::local_model::reader), "{ name = 'Serradel' }",
         "name: unknown variant `Serradel`, expected one of `serradel`, `kelmor`, `tavun`"},
        {check(config::local_model::reader), "{ tavun_tier = 'fast' }",
         "tavun_tier: unknown variant `fast`, expected one of `saver`, `balanced`, `accurate`"},
        {check(config::local_model::reader), "{ name = 1 }", "name: wanted string or table"},
        {check(config::local_model::reader), "{ context_memory_seconds = -1 }",
         "context_memory_seconds: invalid value: integer `-1`, expected u64"},
        {check(config::update::reader), "{ channel = 'Beta' }", "channel: unknown variant `Beta`, expected `stable` or `beta`"},
        {check(config::fuzzy::reader), "{ z_zh = 'true' }", "z_zh: invalid type: string \"true\", expected a boolean"},
        {check(config::fuzzy::reader), "{ custom = 'zh=j' }", "custom: invalid type: string \"zh=j\", expected a sequence"},
        {check(config::apps::reader), "{ english_candidates_off = [1] }",
         "english_candidates_off: invalid type: integer `1`, expected a string"},
        {check(config::auto_phrase::reader), "{ max_chars = 4.0 }",
         "max_chars: invalid type: floating point `4.0`, expected i64"},
        {check(config::auto_phrase::reader), "{ max_chars = 18446744073709551615 }",
         "max_chars: invalid value: integer `18446744073709551615`, expected i64"},
        // An unknown key fails only on a number no reader could hold.
        {check(config::aux_code::reader), "{ other = 999999999999999999999999 }", "other: integer number overflowed"},
        // Within a section the first failing key in byte order is reported.
        {check(config::predict::reader), "{ timeout_ms = 'a', enabled = 'b' }",
         "enabled: invalid type: string \"b\", expected a boolean"},
    };
    for (const Case& c : cases) {
        Doc d(c.body);
        // outcome also checks that the error carries a span, so these rows cover more than the
        // message.
        EXPECT_EQ(c.read(d.node()), c.want) << c.body;
    }
}

// 256 is one past the largest u8, so `size` fails after `enabled` has been read.
TEST(ConfigSections, FailuresPointAtTheOffendingValue) {
    Doc d("[s]\nenabled = true\nsize = 256\n");
    auto r = config::status_bar::reader(d.node());
    ASSERT_FALSE(r.ok());
    // The span is dereferenced on the next line, so the test has to stop here if there is none.
    ASSERT_TRUE(r.error().span().has_value());
    // The span's offsets count into the parsed text, which is why Doc keeps that text. Cutting it
    // out must give the value alone, without the key or the line end.
    EXPECT_EQ(d.text.substr(r.error().span()->start, r.error().span()->size()), "256");
}

// Schemes come out in byte order and not in document order: 'zz' is written first but ends up
// last, and the capital M of 'My Scheme' sorts before the lower-case names. An empty table still
// makes an entry.
TEST(ConfigSections, CodeMapIsOrderedByScheme) {
    auto map = read_ok(config::code::read_map,
                       "{ zz = { auto_commit = true }, wubi86 = { top = false, other = 1 }, 'My Scheme' = {} }");
    std::vector<std::string> keys;
    for (const auto& [k, _] : map) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"My Scheme", "wubi86", "zz"}));
    // Both rules are optional, so "not set" differs from false: here auto_commit is nullopt while
    // top is an explicit false. The unknown key `other` is skipped.
    EXPECT_EQ(map.at("wubi86"), (config::CodeRules{std::nullopt, false}));
    EXPECT_EQ(map.at("zz"), (config::CodeRules{true, std::nullopt}));

    Doc headers("[s.b]\ntop = true\n[s.a]\nauto_commit = false\n");
    auto from_headers = config::code::read_map(headers.node());
    ASSERT_TRUE(from_headers.ok());
    // Sub-table headers give the same map as inline tables, again sorted: [s.b] is written first,
    // yet "a" leads.
    EXPECT_EQ(from_headers->begin()->first, "a");

    // A fault inside a scheme names the scheme and then the field, as in `wubi86.auto_commit`. A
    // scheme whose own value has the wrong type is named alone.
    const std::pair<const char*, const char*> refused[] = {
        {"'wubi86'", ": invalid type: string \"wubi86\", expected a map"},
        {"[{ top = true }]", ": invalid type: sequence, expected a map"},
        {"1979-05-27", ": invalid type: datetime, expected a map"},
        {"{ wubi86 = { auto_commit = 'yes' } }", "wubi86.auto_commit: invalid type: string \"yes\", expected a boolean"},
        {"{ wubi86 = 1 }", "wubi86: invalid type: integer `1`, expected struct CodeRules"},
    };
    for (const auto& [body, want] : refused) {
        Doc d(body);
        EXPECT_EQ(outcome(config::code::read_map(d.node())), want) << body;
    }
}

// Matching ignores letter case. A star at the end makes the rest a prefix; without it the whole
// name has to match, so "chrome.exe" does not match "chrome.exe.bak".
TEST(ConfigSections, AppPatterns) {
    using config::apps::pattern_matches;
    EXPECT_TRUE(pattern_matches("WeChat.exe", "wechat.EXE"));
    EXPECT_TRUE(pattern_matches("chr*", "chrome.exe"));
    EXPECT_TRUE(pattern_matches("chrome.exe*", "chrome.exe"));
    EXPECT_FALSE(pattern_matches("chrome.exe", "chrome.exe.bak"));
    // The .exe ending may be missing on either side, but nothing else may differ: "code.exe"
    // matches "code" and not "codex".
    EXPECT_TRUE(pattern_matches("code.exe", "code"));
    EXPECT_TRUE(pattern_matches("code", "CODE.EXE"));
    EXPECT_FALSE(pattern_matches("code.exe", "codex"));
    // Dropping the ending must not leave an empty pattern that matches an empty name. A lone star
    // does match one, since its prefix is empty.
    EXPECT_FALSE(pattern_matches(".exe", ""));
    EXPECT_TRUE(pattern_matches("*", ""));
    EXPECT_FALSE(pattern_matches("c*e.exe", "chrome.exe"));  // an inner star is a character
    // Blanks and tabs around the pattern are trimmed before comparing.
    EXPECT_TRUE(pattern_matches("  notepad.exe\t", "NOTEPAD.exe"));
    EXPECT_TRUE(pattern_matches("微信*", "微信.exe"));
    // "\xE5" is the first byte of 微; the prefix ends inside the character.
    EXPECT_FALSE(pattern_matches("\xE5*", "微信.exe"));

    // The first list switches on and the second off, and off wins: Notepad.exe fits both "*" and
    // "notepad.exe" and is refused.
    config::AppsConfig all{{"*"}, {"notepad.exe"}};
    EXPECT_FALSE(config::apps::matches(all, "Notepad.exe"));
    EXPECT_TRUE(config::apps::matches(all, "code.exe"));
    // With no app name given, "*" still matches, whereas the default list, which has no such star,
    // does not (last line of this test).
    EXPECT_TRUE(config::apps::matches(all, std::nullopt));
    const config::AppsConfig defaults;
    EXPECT_TRUE(config::apps::matches(defaults, "chrome.exe"));
    EXPECT_FALSE(config::apps::matches(defaults, "WindowsTerminal.exe"));
    EXPECT_FALSE(config::apps::matches(defaults, std::nullopt));
}

// resolve_api_key tries api_key first, trimmed, then the variable named by api_key_env, and
// returns nullopt when neither gives a usable value.
TEST(ConfigSections, ApiKeyResolution) {
    // setenv changes the whole process, so the test uses a variable name of its own and unsets it
    // after use.
    const char* var = "VELTRANA_CONFIG_SECTIONS_TEST_KEY";
    config::PredictConfig p;
    p.api_key_env = var;
    ::unsetenv(var);

    p.api_key = "  sk-file \t";
    EXPECT_EQ(p.resolve_api_key(), "sk-file");

    for (const char* blank : {"", "   "}) {
        p.api_key = blank;
        // This needs the variable to be unset, which is why the loop body clears it again before
        // the second blank is tried.
        EXPECT_EQ(p.resolve_api_key(), std::nullopt);
        ::setenv(var, " sk-env ", 1);
        EXPECT_EQ(p.resolve_api_key(), " sk-env ");  // from the environment: untrimmed
        ::unsetenv(var);
    }
    p.api_key.reset();
    ::setenv(var, "  ", 1);
    // A variable that holds only blanks counts as unset, although a usable value is returned with
    // its blanks.
    EXPECT_EQ(p.resolve_api_key(), std::nullopt);
    ::setenv(var, "\xFF\xFE", 1);
    // The bytes FF FE are not valid UTF-8, and such a value is treated as no key.
    EXPECT_EQ(p.resolve_api_key(), std::nullopt);
    ::unsetenv(var);
    p.api_key_env = "";
    // An empty variable name ends in nullopt and not in an error.
    EXPECT_EQ(p.resolve_api_key(), std::nullopt);
}

}  // namespace
