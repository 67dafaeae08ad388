/*
 * Replaces the services behind the scheme loaders with line-counting fakes and gives tests a
 * fixture to run them in. Text and container files both end up as a FakeTable, which FakeKinds
 * wraps in the interface the caller asked for. SchemeTest installs FakeKinds and FakeLayouts as
 * the process-wide providers before a test and puts the earlier ones back after it, so loaders
 * reach the fakes without being handed them. Tests write files into its scratch folder, run a
 * loader and read the captured log. RecordingEngine stands at the receiving end and keeps what it
 * was given.
 */
#pragma once
// Stand-ins for the dictionary formats, the layout checks and the engine,
// small enough to see through in a test, plus a scratch tree of scheme
// folders.
//
// A fake container file is "VELTRANA <kind>\n", "key=value" metadata lines,
// "---\n" and then the text section. A fake text table counts its non-empty
// lines as entries, "#" lines skipped; a line "BAD" is refused. Code table rows are
// "word<TAB>code", the longest code giving the full code length.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme/engine_target.hpp"
#include "veltrana-platform/scheme/shuangpin_layout.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::platform::testing {

namespace fs = std::filesystem;
using scheme::Opened;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

// The common result of both readers. has_meta tells a container, even one with blank metadata,
// from a plain text file that has none.
struct FakeTable {
    std::vector<std::string> rows;
    scheme::ContainerMetadata meta;
    bool has_meta = false;
};

// Keeps the rows whole and does not split them at tabs. The first line that is exactly BAD fails
// the entire text.
inline Opened<FakeTable> fake_parse(std::string_view text) {
    FakeTable t;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line == "BAD") return base::err("line " + std::to_string(n) + ": bad row");
        if (!line.empty() && line[0] != '#') t.rows.push_back(line);
    }
    return std::make_unique<FakeTable>(std::move(t));
}

// Reads the header, the metadata and then the text section, which goes through fake_parse. Line
// numbers in errors therefore start after the --- line, not at the top of the file.
inline Opened<FakeTable> fake_open(const fs::path& path, std::uint16_t kind) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return base::err(std::string("cannot open"));
    std::string head;
    std::getline(in, head);
    // The whole first line must match, so a wrong kind and a file that is no container give the
    // same error.
    if (head != "VELTRANA " + std::to_string(kind)) return base::err(std::string("data kind mismatch"));
    scheme::ContainerMetadata meta;
    std::string line;
    // Stops at --- or at the end of the file; without the separator the text section is empty.
    // Unknown keys are ignored, and values keep their blanks.
    while (std::getline(in, line) && line != "---") {
        auto eq = line.find('=');
        std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "name") meta.name = value;
        if (key == "license") meta.license = value;
        if (key == "version") meta.version = value;
    }
    std::string rest(std::istreambuf_iterator<char>(in), {});
    auto t = fake_parse(rest);
    // The metadata can be attached only if the parse succeeded; on an error there is no table to
    // hold it.
    if (t) {
        (*t)->meta = meta;
        (*t)->has_meta = true;
    }
    return t;
}

// One object serves as dictionary and as word list, with the row count as the size for both.
struct FakeDictionary : scheme::Dictionary, scheme::WordList {
    FakeTable t;
    explicit FakeDictionary(FakeTable table) : t(std::move(table)) {}
    std::size_t slot_count() const override { return t.rows.size(); }
    std::size_t entry_count() const override { return t.rows.size(); }
    // Null for text files. Otherwise the pointer leads into this object and is valid no longer
    // than the object is.
    const scheme::ContainerMetadata* metadata() const override { return t.has_meta ? &t.meta : nullptr; }
};

struct FakeContainer : scheme::Container {
    FakeTable t;
    std::string text;
    explicit FakeContainer(FakeTable table) : t(std::move(table)) {
        // Rebuilt from the kept rows, so blank and # lines of the file do not appear in the text
        // section.
        for (const auto& r : t.rows) text += r + "\n";
    }
    const scheme::ContainerMetadata& metadata() const override { return t.meta; }
    base::Result<std::string_view, std::string> text_section(std::string_view tag) const override {
        if (tag != "TEXT") return base::err(std::string("missing section"));
        // The view refers to the text member, so the container must outlive every use of it.
        return std::string_view(text);
    }
};

struct FakeCodeTable : scheme::CodeTable {
    std::vector<std::string> rows;
    std::size_t entry_count() const override { return rows.size(); }
    std::size_t full_code_len() const override {
        std::size_t most = 0;
        for (const auto& r : rows) {
            // The length in bytes after the first tab. For 词, a tab and abcde, the word takes 3
            // bytes, so size is 9 and the tab is at 3: 9 - 3 - 1 = 5. Rows without a tab do not
            // count, and an empty table gives 0.
            if (auto tab = r.find('\t'); tab != std::string::npos) most = std::max(most, r.size() - tab - 1);
        }
        return most;
    }
    void merge(const scheme::CodeTable& other) override {
        // The cast is unchecked, so other must be a FakeCodeTable too, which holds for tables made
        // by FakeKinds. Rows are appended in order and duplicates stay.
        const auto& o = static_cast<const FakeCodeTable&>(other);
        rows.insert(rows.end(), o.rows.begin(), o.rows.end());
    }
};

struct FakeAuxTable : scheme::AuxCodeTable {
    std::size_t entries = 0;
    scheme::WordRules rules;
    // Lets a test see which route was taken: open_aux_table sets it, load_aux_table leaves it
    // false.
    bool from_container = false;
    std::size_t entry_count() const override { return entries; }
    const scheme::WordRules& word_rules() const override { return rules; }
    void set_word_rules(scheme::WordRules r) override { rules = std::move(r); }
};

// Passes an error on unchanged, or moves the parsed table into make, which builds the final
// object. T appears only in the result and cannot be deduced, so callers name the interface; F is
// deduced.
template <class T, class F>
Opened<T> convert(Opened<FakeTable> t, F make) {
    if (!t) return base::err(std::move(t).error());
    return make(std::move(**t));
}

// Each method picks a reader, fake_open with a kind number or fake_parse for text, and a type to
// wrap the rows in. The numbers have to agree with the headers the tests write: 1 for
// dictionaries, 5 for word lists, 7 for auxiliary tables.
class FakeKinds : public scheme::DictionaryKinds {
public:
    // How many code tables were parsed: a slot that re-reads nothing leaves it alone.
    mutable std::atomic<int> code_tables_read{0};

    Opened<scheme::Dictionary> open_dictionary(const fs::path& p) const override {
        return convert<scheme::Dictionary>(fake_open(p, 1), [](FakeTable t) { return std::make_unique<FakeDictionary>(t); });
    }
    Opened<scheme::Dictionary> parse_dictionary(std::string_view text) const override {
        return convert<scheme::Dictionary>(fake_parse(text), [](FakeTable t) { return std::make_unique<FakeDictionary>(t); });
    }
    Opened<scheme::WordList> open_word_list(const fs::path& p) const override {
        return convert<scheme::WordList>(fake_open(p, 5), [](FakeTable t) { return std::make_unique<FakeDictionary>(t); });
    }
    Opened<scheme::WordList> parse_word_list(std::string_view text) const override {
        return convert<scheme::WordList>(fake_parse(text), [](FakeTable t) { return std::make_unique<FakeDictionary>(t); });
    }
    // The one method where the caller chooses the kind, so a mismatch shows what the caller
    // expected.
    Opened<scheme::Container> open_container(const fs::path& p, std::uint16_t kind) const override {
        return convert<scheme::Container>(fake_open(p, kind), [](FakeTable t) { return std::make_unique<FakeContainer>(t); });
    }
    Opened<scheme::CodeTable> parse_code_table(std::string_view text) const override {
        // Counted before parsing, so refused texts are included. The counter is mutable because
        // this method is const.
        ++code_tables_read;
        return convert<scheme::CodeTable>(fake_parse(text), [](FakeTable t) {
            auto table = std::make_unique<FakeCodeTable>();
            table->rows = std::move(t.rows);
            return table;
        });
    }
    Opened<scheme::AuxCodeTable> open_aux_table(const fs::path& p) const override {
        return convert<scheme::AuxCodeTable>(fake_open(p, 7), [](FakeTable t) {
            auto table = std::make_unique<FakeAuxTable>();
            table->entries = t.rows.size();
            table->from_container = true;
            return table;
        });
    }
    Opened<scheme::AuxCodeTable> load_aux_table(std::string_view text) const override {
        return convert<scheme::AuxCodeTable>(fake_parse(text), [](FakeTable t) {
            auto table = std::make_unique<FakeAuxTable>();
            table->entries = t.rows.size();
            return table;
        });
    }
};

// Built-in layout 0 (xiaohe) has a little of everything; validation refuses
// an initial other than zh/ch/sh and reports "diu" untypable unless some key
// carries the final "iu".
class FakeLayouts : public scheme::LayoutService {
public:
    scheme::ShuangpinLayout builtin(std::size_t index) const override {
        scheme::ShuangpinLayout l = LayoutService::builtin(index);
        // The other layouts come from the base class unchanged. For layout 0 the three key tables
        // are replaced whole, so tests know its exact contents.
        if (index == 0) {
            l.initials = {{U'v', "zh"}, {U'u', "sh"}};
            l.finals = {{U'x', {"ie"}}, {U'q', {"iu"}}};
            l.zero_initials = {{"a", {"aa"}}};
        }
        return l;
    }
    // Has two kinds of outcome: an error refuses the layout, while a list names syllables that
    // cannot be typed. With q = iu the list is empty; with only x = ie it is diu.
    base::Result<std::vector<std::string>, std::string> validate(const scheme::ShuangpinLayout& l) const override {
        bool iu = false;
        for (const auto& [key, initial] : l.initials) {
            if (initial != "zh" && initial != "ch" && initial != "sh") return base::err("bad initial " + initial);
        }
        for (const auto& [key, finals] : l.finals) {
            for (const auto& f : finals) iu |= f == "iu";
        }
        return iu ? std::vector<std::string>{} : std::vector<std::string>{"diu"};
    }
};

// Installs the fakes for one test and puts the defaults back afterwards;
// lets debug events through so that skips can be checked.
class SchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::log::set_filter(base::log::Filter(base::log::Level::Debug));
        // Installing returns the provider that was active, which has to be kept for TearDown.
        previous_kinds_ = scheme::install_dictionary_kinds(kinds_);
        previous_layouts_ = scheme::install_layout_service(std::make_shared<FakeLayouts>());
    }
    void TearDown() override {
        // The providers are global to the process; left in place, the fakes would also serve later
        // tests that do not use this fixture.
        scheme::install_dictionary_kinds(previous_kinds_);
        scheme::install_layout_service(previous_layouts_);
        base::log::set_filter(base::log::Filter());
    }

    // Writes a file below the scratch folder and returns its full path.
    fs::path put(const fs::path& relative, const std::string& bytes) {
        fs::path p = dir_ / relative;
        write_text(p, bytes);
        return p;
    }
    // Only builds the path. Nothing needs to exist there, so tests also use it for folders that
    // are meant to be missing.
    fs::path path(const fs::path& relative) const { return dir_.path() / relative; }
    std::string log_text() const { return capture_.text(); }

    // Held as the concrete type so that a test can read code_tables_read, which the installed
    // interface does not offer.
    std::shared_ptr<FakeKinds> kinds_ = std::make_shared<FakeKinds>();
    ScratchDir dir_;
    // Built together with the fixture, before SetUp runs. Tests that load several times call
    // clear() on it between rounds.
    base::log::ScopedCapture capture_{base::log::ScopedCapture::Others::Mute};

private:
    std::shared_ptr<const scheme::DictionaryKinds> previous_kinds_;
    std::shared_ptr<const scheme::LayoutService> previous_layouts_;
};

// Records what the slot and the loaders put in.
class RecordingEngine : public scheme::EngineTarget {
public:
    // The order of some of the calls, for tests that care about sequence. The shuangpin index,
    // zhuyin, commit rule and phonetic setters change state without adding an entry.
    std::vector<std::string> calls;
    std::optional<std::size_t> builtin_layout;
    std::shared_ptr<const scheme::ShuangpinLayout> layout;
    bool zhuyin = false;
    std::optional<code_schemes::LoadedScheme> code;
    bool phonetic = true;
    std::vector<extra_dictionaries::ExtraDictionary> extra;
    std::vector<std::shared_ptr<const scheme::AuxCodeTable>> aux;

    void set_extra_dictionaries(std::vector<extra_dictionaries::ExtraDictionary> d) override {
        calls.push_back("extra");
        extra = std::move(d);
    }
    void set_aux_code_tables(std::vector<std::shared_ptr<const scheme::AuxCodeTable>> t) override {
        calls.push_back("aux");
        aux = std::move(t);
    }
    void set_shuangpin_scheme(std::optional<std::size_t> index) override {
        // A built-in index and a custom layout exclude each other, so each of the two setters
        // clears what the other one stored.
        builtin_layout = index;
        layout.reset();
    }
    void set_shuangpin_layout(std::shared_ptr<const scheme::ShuangpinLayout> l) override {
        calls.push_back("layout");
        builtin_layout.reset();
        layout = std::move(l);
    }
    void set_zhuyin(bool on) override { zhuyin = on; }
    void set_code_scheme(std::optional<code_schemes::LoadedScheme> s) override {
        // Only putting a scheme in is recorded; taking it out empties code silently.
        if (s) calls.push_back("code");
        code = std::move(s);
    }
    bool has_code_scheme() const override { return code.has_value(); }
    void set_code_commit_rules(bool auto_commit, bool top) override {
        // Needs a scheme to be set, since code is dereferenced without a check. has_code_scheme
        // tells the caller whether that is so.
        code->auto_commit = auto_commit;
        code->top = top;
    }
    void set_phonetic_enabled(bool on) override { phonetic = on; }
};

}  // namespace veltrana::platform::testing
