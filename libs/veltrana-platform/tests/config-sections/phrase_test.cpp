// One [[custom_phrases]] entry, in its table and positional forms.
#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-platform/config/stored_phrase.hpp"

namespace config = veltrana::platform::config;
using config::StoredPhrase;
using config_sections_test::Doc;
using config_sections_test::outcome;

namespace {

// Both spellings must give the same record. The array form is read in the order code, text,
// weight, position, enabled, so "['c', 't', 3, 1]" sets weight 3 and position 1 and leaves enabled
// at true. A sixth element and the unknown key `note` are ignored.
TEST(StoredPhrase, TableAndPositionalForms) {
    const std::pair<const char*, StoredPhrase> cases[] = {
        {"{ code = 'dz', text = '地址' }", {"dz", "地址", std::nullopt, std::nullopt, true}},
        {"{ text = 't', code = 'c', weight = 5, position = 12, enabled = false, note = 'mine' }",
         {"c", "t", 5, 12, false}},
        {"{ code = 'c', text = ' ', position = 0 }", {"c", " ", std::nullopt, 0, true}},
        {"['c', 't', 3, 1]", {"c", "t", 3, 1, true}},
        {"['c', 't', 3, 1, false, 'surplus']", {"c", "t", 3, 1, false}},
    };
    for (const auto& [body, want] : cases) {
        Doc d(body);
        auto r = config::phrases::entry_visitor(d.node());
        ASSERT_TRUE(r.ok()) << body << ": " << r.error().to_string();
        EXPECT_EQ(*r, want) << body;
    }

    Doc headed("[[s]]\ncode = 'yx'\ntext = '邮箱'\nweight = 4294967295\n");
    // item_reader gets a single element of [[s]], hence at(0) and not the array node. 4294967295
    // is the largest u32; the next number up is refused in the test below.
    auto r = config::phrases::item_reader(*headed.node().at(0));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->weight, 4294967295u);
}

// An expected text that starts with ": " has an empty key path: the fault lies in the entry as a
// whole, or in an array element, which has no key name. That is why weight -1 in a table names
// `weight`, but -3 in an array names nothing.
TEST(StoredPhrase, RefusedEntries) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ text = 't' }", ": missing field `code`"},
        {"{ code = 'c' }", ": missing field `text`"},
        {"{ code = 'c', text = 't', weight = -1 }", "weight: invalid value: integer `-1`, expected u32"},
        {"{ code = 'c', text = 't', weight = 4294967296 }", "weight: invalid value: integer `4294967296`, expected u32"},
        {"{ code = 'c', text = 't', weight = '5' }", "weight: invalid type: string \"5\", expected u32"},
        {"{ code = 'c', text = 't', position = 1.0 }", "position: invalid type: floating point `1.0`, expected u32"},
        {"{ code = 'c', text = 't', enabled = 1 }", "enabled: invalid type: integer `1`, expected a boolean"},
        {"{ code = 1, text = 't' }", "code: invalid type: integer `1`, expected a string"},
        {"['c', 't', 3]", ": invalid length 3, expected struct StoredPhrase with 5 elements"},
        {"[]", ": invalid length 0, expected struct StoredPhrase with 5 elements"},
        {"['c', 't', -3, 1]", ": invalid value: integer `-3`, expected u32"},
        {"'c=t'", ": invalid type: string \"c=t\", expected struct StoredPhrase"},
        {"1979-05-27", ": invalid type: datetime, expected struct StoredPhrase"},
    };
    for (const auto& [body, want] : cases) {
        Doc d(body);
        EXPECT_EQ(outcome(config::phrases::entry_visitor(d.node())), want) << body;
    }
    Doc positional("['c', 't', 1, 1]");
    // entry_visitor takes a four-element array like this one, while item_reader refuses a sequence
    // outright.
    EXPECT_EQ(outcome(config::phrases::item_reader(positional.node())),
              ": invalid type: sequence, expected struct StoredPhrase");
}

}  // namespace
