#include "veltrana-platform/config/phrases.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/template.hpp"

namespace veltrana::platform {

namespace toml = base::toml;
namespace de = base::toml::de;
using base::err;

namespace {

// One key for a (code, text) pair; a code never holds a NUL byte that
// could make two pairs collide, since codes are letters a-z.
std::string pair_key(std::string_view code, std::string_view text) {
    std::string key(code);
    key += '\0';
    key += text;
    return key;
}

bool is_code(std::string_view code) {
    if (code.empty() || code.size() > custom_phrase::max_code_bytes) return false;
    return std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Checks one phrase against the pairs of the phrases before it, and notes
// its own pair when it passes. Validating a list phrase by phrase this way
// is linear, which matters for a load that validates every entry against
// all the accepted ones.
class Validator {
public:
    std::optional<std::string> admit(const CustomPhrase& p) {
        using catalog::text_with_args;
        if (!is_code(p.code)) return text_with_args("phrases.code", {{"max", "32"}});
        if (p.weight < custom_phrase::min_weight || p.weight > custom_phrase::max_weight) {
            return text_with_args("phrases.weight", {{"min", "1"}, {"max", "999"}});
        }
        if (p.text.empty()) return catalog::lookup_catalog_text("phrases.empty");
        if (!seen_.insert(pair_key(p.code, p.text)).second) {
            return text_with_args("phrases.duplicate", {{"code", p.code}});
        }
        return std::nullopt;
    }

private:
    std::unordered_set<std::string> seen_;
};

// Reads the entries of the file one after another as the load does: each
// entry is read, converted and validated against the ones accepted before
// it, so that a rewrite sees exactly the phrases a load gave.
class EntryReader {
public:
    struct Accepted {
        config::StoredPhrase stored;
        CustomPhrase phrase;
    };

    base::Result<Accepted, std::string> next(const toml::Node& entry) {
        auto stored = config::phrases::entry_visitor(entry);
        if (!stored) return err(stored.error().to_string());
        auto phrase = custom_phrase::parse_position(*stored);
        if (!phrase) return err(std::move(phrase).error());
        if (auto bad = validator_.admit(*phrase)) return err(std::move(*bad));
        return Accepted{std::move(*stored), std::move(*phrase)};
    }

private:
    Validator validator_;
};

}  // namespace

// ---- the phrase list -----------------------------------------------------------------

namespace custom_phrase {

base::Result<CustomPhrase, std::string> parse_position(const config::StoredPhrase& stored) {
    CustomPhrase out{stored.code, stored.text, default_weight, stored.enabled};
    if (stored.weight) {
        out.weight = *stored.weight;
    } else if (stored.position) {
        if (*stored.position < 1 || *stored.position > 9) return err(catalog::lookup_catalog_text("phrases.position"));
        out.weight = 11 - *stored.position;
    }
    return out;
}

std::optional<std::string> validate(std::span<const CustomPhrase> phrases) {
    Validator validator;
    for (const CustomPhrase& p : phrases) {
        if (auto bad = validator.admit(p)) return bad;
    }
    return std::nullopt;
}

bool pin(std::vector<CustomPhrase>& phrases, std::string_view code, std::string_view text) {
    std::optional<std::uint32_t> highest_other;
    const CustomPhrase* current = nullptr;
    for (const CustomPhrase& p : phrases) {
        if (p.code != code || !p.enabled) continue;
        if (p.text == text) {
            if (!current) current = &p;
        } else {
            highest_other = std::max(highest_other.value_or(0), p.weight);
        }
    }
    if (current && (!highest_other || current->weight > *highest_other)) return false;

    auto same = [&](const CustomPhrase& p) { return p.code == code && p.text == text; };
    CustomPhrase pinned{std::string(code), std::string(text), default_weight, true};
    if (auto it = std::find_if(phrases.begin(), phrases.end(), same); it != phrases.end()) {
        pinned = std::move(*it);
        phrases.erase(it);
    }
    if (highest_other) pinned.weight = std::min(*highest_other + 1, max_weight);
    pinned.enabled = true;
    auto first_of_code = std::find_if(phrases.begin(), phrases.end(), [&](const CustomPhrase& p) { return p.code == code; });
    phrases.insert(first_of_code, std::move(pinned));
    return true;
}

bool remove(std::vector<CustomPhrase>& phrases, std::string_view code, std::string_view text) {
    return std::erase_if(phrases, [&](const CustomPhrase& p) { return p.code == code && p.text == text; }) > 0;
}

}  // namespace custom_phrase

namespace config::phrases {

de::Read<std::vector<StoredPhrase>> read_list(const toml::Node& value) {
    std::vector<StoredPhrase> accepted;
    EntryReader reader;
    std::size_t number = 0;
    de::Status walked = de::read_seq(value, [&](std::size_t, const toml::Node& entry) -> de::Status {
        ++number;
        auto next = reader.next(entry);
        if (next) {
            accepted.push_back(std::move(next->stored));
        } else {
            VLOG_WARN("veltrana_platform::config::phrases", "自定义短语有一条写错，已跳过，其余设置照常生效",
                      base::log::field("entry", number), base::log::debug_field("reason", next.error()));
        }
        return {};
    });
    if (!walked) return err(std::move(walked).error());
    return accepted;
}

base::Result<CustomPhrase, std::string> read_entry(const toml::Node& entry) {
    auto stored = entry_visitor(entry);
    if (!stored) return err(stored.error().to_string());
    return custom_phrase::parse_position(*stored);
}

std::vector<CustomPhrase> custom_phrases(const Config& config) {
    std::vector<CustomPhrase> out;
    out.reserve(config.custom_phrases.size());
    for (const StoredPhrase& stored : config.custom_phrases) {
        if (auto phrase = custom_phrase::parse_position(stored)) out.push_back(std::move(*phrase));
    }
    return out;
}

std::vector<std::optional<std::size_t>> match_entries(std::span<const CustomPhrase> wanted,
                                                      std::span<const CustomPhrase> readable) {
    std::unordered_map<std::string, std::size_t> by_pair;
    for (std::size_t i = readable.size(); i-- > 0;) by_pair[pair_key(readable[i].code, readable[i].text)] = i;
    std::vector<bool> taken(readable.size(), false);
    std::vector<std::optional<std::size_t>> out(wanted.size());
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        auto it = by_pair.find(pair_key(wanted[j].code, wanted[j].text));
        if (it == by_pair.end() || taken[it->second]) continue;
        out[j] = it->second;
        taken[it->second] = true;
    }
    if (wanted.size() == readable.size()) {
        for (std::size_t j = 0; j < wanted.size(); ++j) {
            if (!out[j] && !taken[j]) {
                out[j] = j;
                taken[j] = true;
            }
        }
    }
    return out;
}

base::Result<void, toml::EditError> position_to_weight(toml::Document& doc, const toml::KeyPath& entry) {
    const toml::Node* table = &doc.root();
    for (const std::string& key : entry.keys()) {
        if (table->is_array()) {
            std::size_t index = 0;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
            table = ec == std::errc() && end == key.data() + key.size() ? table->at(index) : nullptr;
        } else {
            table = table->find(key);
        }
        if (!table) return {};
    }
    if (!table->find_entry("position")) return {};
    bool has_weight = table->find_entry("weight") != nullptr;
    std::vector<std::string> keys(entry.keys().begin(), entry.keys().end());
    keys.emplace_back("position");
    if (has_weight) return toml::remove(doc, keys);
    return toml::rename(doc, keys, "weight");
}

namespace {

const toml::KeyPath first_entry{"custom_phrases", "0"};

// Sets the four keys of the one entry of `doc`. A value that is already
// right stays as the user wrote it ('ww', 0x0A, its comment).
base::Result<void, toml::EditError> write_keys(toml::Document& doc, const CustomPhrase& phrase) {
    const std::string_view names[] = {"code", "text", "weight", "enabled"};
    auto unchanged = [&](std::size_t i, const toml::Node& old) {
        switch (i) {
            case 0: return old.is_string() && *old.as_string() == phrase.code;
            case 1: return old.is_string() && *old.as_string() == phrase.text;
            case 2: return old.as_u64() == phrase.weight;
            default: return old.as_bool() == phrase.enabled;
        }
    };
    auto value_of = [&](std::size_t i) {
        switch (i) {
            case 0: return toml::Value(phrase.code);
            case 1: return toml::Value(phrase.text);
            case 2: return toml::Value(phrase.weight);
            default: return toml::Value(phrase.enabled);
        }
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const toml::Node* old = doc.root().find("custom_phrases")->at(0)->find(names[i]);
        if (old && unchanged(i, *old)) continue;
        toml::KeyPath path{"custom_phrases", "0", names[i]};
        if (auto r = toml::set(doc, path, value_of(i), {.keep_comment = true}); !r) return r;
    }
    return {};
}

// The text of one entry: the entry taken over from the file (`block`, its
// comment lines, header and keys) with the phrase's values written in, or a
// new entry.
base::Result<std::string, toml::EditError> entry_text(std::optional<std::string_view> block, const CustomPhrase& phrase) {
    toml::Document doc;
    if (block) {
        auto parsed = toml::parse(*block);
        if (!parsed) return err(toml::EditError{parsed.error().to_string()});
        doc = std::move(*parsed);
        if (auto r = position_to_weight(doc, first_entry); !r) return err(std::move(r).error());
    } else if (auto added = toml::append_table(doc, {"custom_phrases"}); !added) {
        return err(std::move(added).error());
    }
    if (auto r = write_keys(doc, phrase); !r) return err(std::move(r).error());
    // A new entry stands apart from what comes before it by a blank line,
    // as the editor sets new tables apart.
    std::string text(block ? 0 : 1, '\n');
    text += doc.to_string();
    if (!text.ends_with('\n')) text += '\n';
    return text;
}

void collect_headers(const toml::Node& node, std::vector<const toml::Node*>& out, std::size_t depth) {
    if (depth > toml::max_nesting_depth + 8) return;
    for (const toml::Entry& entry : node.entries()) {
        const toml::Node& value = entry.value();
        if (value.is_table() && value.table_kind() == toml::TableKind::Standard) out.push_back(&value);
        collect_headers(value, out, depth + 1);
    }
    for (const toml::Node& item : node) {
        if (item.is_table() && item.table_kind() == toml::TableKind::Standard) out.push_back(&item);
        collect_headers(item, out, depth + 1);
    }
}

bool descends_from(const toml::Node* node, const toml::Node* ancestor) {
    for (; node; node = node->parent()) {
        if (node == ancestor) return true;
    }
    return false;
}

struct Block {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Where each entry of the array of tables stands in the text: from the
// comment lines above its header to the end of its last line. None when an
// entry's sub-tables stand apart from it, behind another section: moving
// the entry would then carry that section along.
std::optional<std::vector<Block>> entry_blocks(const toml::Document& doc, const toml::Node& array) {
    std::vector<const toml::Node*> headers;
    collect_headers(doc.root(), headers, 0);
    std::vector<Block> blocks;
    for (const toml::Node& entry : array) {
        Block b{config::detail::comment_block_start(doc, entry.span().start),
                config::detail::content_line_end(doc, entry)};
        for (const toml::Node* header : headers) {
            if (header->span().start > entry.span().start && header->span().start < b.end &&
                !descends_from(header, &entry)) {
                return std::nullopt;
            }
        }
        blocks.push_back(b);
    }
    return blocks;
}

}  // namespace

base::Result<void, std::string> rewrite(const std::filesystem::path& path, std::span<const CustomPhrase> wanted) {
    if (auto bad = custom_phrase::validate(wanted)) return err(std::move(*bad));
    auto read = config::detail::read_utf8(path);
    if (!read) return err(read.error().to_string());
    const bool from_template = !read->has_value();
    std::string text = from_template ? std::string(default_template()) : std::move(**read);
    auto parsed = toml::parse(text);
    if (!parsed) {
        config::detail::register_api_key_lines(text);
        return err(parsed.error().to_string());
    }
    toml::Document doc = std::move(*parsed);

    const toml::Node* old = doc.root().find("custom_phrases");
    if (old && !old->is_array_of_tables()) {
        // An inline array or a stray value: no entries to keep; the new
        // array of tables takes its place.
        if (auto removed = toml::remove(doc, {"custom_phrases"}); !removed) return err(removed.error().message);
        old = nullptr;
    }

    std::vector<Block> blocks;
    std::vector<std::size_t> readable_entries;  // entry indexes of the readable ones
    std::vector<CustomPhrase> readable;
    if (old) {
        auto found = entry_blocks(doc, *old);
        if (!found) {
            return err(config::ConfigError::edit(path, "a [[custom_phrases]] entry has sub-tables away from it").to_string());
        }
        blocks = std::move(*found);
        EntryReader reader;
        for (std::size_t i = 0; i < old->size(); ++i) {
            if (auto next = reader.next(*old->at(i))) {
                readable_entries.push_back(i);
                readable.push_back(std::move(next->phrase));
            }
        }
    }

    std::vector<std::optional<std::size_t>> matches = match_entries(wanted, readable);
    const std::string& current = doc.to_string();
    std::string entries;
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        std::optional<std::string_view> block;
        if (matches[j]) {
            const Block& b = blocks[readable_entries[*matches[j]]];
            block = std::string_view(current).substr(b.start, b.end - b.start);
        }
        auto one = entry_text(block, wanted[j]);
        if (!one) return err(one.error().message);
        entries += *one;
    }

    std::string out;
    if (readable_entries.empty()) {
        out = current;
        if (!out.empty() && !out.ends_with('\n')) out += '\n';
        out += entries;
    } else {
        // The readable entries leave their places; the new block stands where
        // the first of them stood. Unreadable entries are not touched.
        std::size_t pos = 0;
        for (std::size_t n = 0; n < readable_entries.size(); ++n) {
            const Block& b = blocks[readable_entries[n]];
            out.append(current, pos, b.start - pos);
            if (n == 0) out += entries;
            pos = b.end;
        }
        out.append(current, pos);
    }
    // Whatever was spliced, a file that would not read again is never written.
    if (auto check = toml::parse(out); !check) {
        return err(config::ConfigError::edit(path, check.error().to_string()).to_string());
    }
    if (from_template) {
        // A file that appeared since it was found missing is not replaced.
        if (auto w = fs_util::write_new_atomically(path, out); !w) {
            return err(config::ConfigError::write(path, std::move(w).error()).to_string());
        }
        return {};
    }
    if (auto w = config::write_text_creating_dir(path, out); !w) return err(w.error().to_string());
    return {};
}

}  // namespace config::phrases

}  // namespace veltrana::platform
