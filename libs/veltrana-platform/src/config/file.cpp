#include "veltrana-platform/config/file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/secrets.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/general.hpp"
#include "veltrana-platform/config/root.hpp"
#include "veltrana-platform/config/template.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::platform::config {

namespace fs = std::filesystem;
namespace toml = base::toml;
namespace de = base::toml::de;
using base::err;

// ---- errors -------------------------------------------------------------------

ConfigError ConfigError::read(fs::path path, IoError cause) {
    ConfigError e(Kind::Read, std::move(path), cause.to_string());
    e.io_ = std::move(cause);
    return e;
}

ConfigError ConfigError::write(fs::path path, IoError cause) {
    ConfigError e(Kind::Write, std::move(path), cause.to_string());
    e.io_ = std::move(cause);
    return e;
}

ConfigError ConfigError::invalid(fs::path path, de::Error cause, std::string source) {
    ConfigError e(Kind::Invalid, std::move(path), cause.render(source));
    e.invalid_ = std::move(cause);
    return e;
}

ConfigError ConfigError::edit(fs::path path, std::string cause) {
    return ConfigError(Kind::Edit, std::move(path), std::move(cause));
}

std::string ConfigError::to_string() const {
    std::string_view lead;
    std::string_view separator = ": ";
    switch (kind_) {
        case Kind::Read: lead = "failed to read config "; break;
        case Kind::Write: lead = "failed to write config "; break;
        case Kind::Invalid: lead = "invalid config "; break;
        case Kind::Edit:
            lead = "cannot edit config ";
            separator = " in place: ";
            break;
    }
    std::string out(lead);
    out += path_.string();
    out += separator;
    out += cause_;
    return out;
}

namespace {

// ---- reading the file -----------------------------------------------------------

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";


// ---- secrets and locale --------------------------------------------------------

void register_api_keys(const PredictConfig& predict) {
    if (auto key = predict.resolve_api_key()) register_redacted_secret(*key);
    // A key that the file overrides may still sit in the environment (it came
    // from .env); it is as secret as the one in use.
    if (const char* from_env = std::getenv(predict.api_key_env.c_str())) register_redacted_secret(from_env);
}

void apply_ui_language(std::string_view ui_language) {
    std::string_view tag = base::text::trim(ui_language);
    if (tag == "system") {
        catalog::set_locale("");
    } else if (tag.empty()) {
        catalog::set_locale("zh-Hans");
    } else {
        catalog::set_locale(tag);
    }
}

// ---- finding things in a document ----------------------------------------------

const toml::Node* find_path(const toml::Node& root, std::span<const std::string> keys) {
    const toml::Node* node = &root;
    for (const std::string& key : keys) {
        node = node->find(key);
        if (!node) return nullptr;
    }
    return node;
}

std::vector<std::string> split_dotted(std::string_view path) {
    std::vector<std::string> pieces;
    for (;;) {
        std::size_t dot = path.find('.');
        pieces.emplace_back(path.substr(0, dot));
        if (dot == std::string_view::npos) break;
        path.remove_prefix(dot + 1);
    }
    return pieces;
}

// The largest end of a key or value span at or before `limit`.
void latest_end_before(const toml::Node& node, std::size_t limit, std::size_t& best, std::size_t depth) {
    auto consider = [&](toml::Span span) {
        if (span.end <= limit && span.end > best) best = span.end;
    };
    if (node.parent()) consider(node.span());
    if (depth > toml::max_nesting_depth + 8) return;
    for (const toml::Entry& entry : node.entries()) {
        consider(entry.key_span);
        latest_end_before(entry.value(), limit, best, depth + 1);
    }
    for (const toml::Node& item : node) latest_end_before(item, limit, best, depth + 1);
}

bool is_comment_or_blank(std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

base::Result<void, toml::EditError> reparse_into(toml::Document& doc, const std::string& text) {
    auto parsed = toml::parse(text);
    if (!parsed) return err(toml::EditError{parsed.error().to_string()});
    doc = std::move(*parsed);
    return {};
}

// Puts `comment_line` (with its line end) in place of the comment and blank
// lines above `key` of the table at `table`.
base::Result<void, toml::EditError> replace_comment_block(toml::Document& doc, const toml::KeyPath& table,
                                                          std::string_view key, std::string_view comment_line) {
    const toml::Node* node = find_path(doc.root(), table.keys());
    const toml::Entry* entry = node ? node->find_entry(key) : nullptr;
    if (!entry) return {};
    const std::string& text = doc.to_string();
    std::size_t key_line = detail::line_start(text, entry->key_span.start);
    std::size_t from = detail::comment_block_start(doc, entry->key_span.start);
    std::string edited = text.substr(0, from);
    edited += comment_line;
    edited += '\n';
    edited.append(text, key_line);
    return reparse_into(doc, edited);
}

// ---- sections written by position ----------------------------------------------

// The key order of the sections that may be written as an array of their
// values (`status_bar = [true, 100]`); the readers take element i as key i.
// [shortcut] has no such form, `custom_phrases` and `code` are no records.
std::span<const std::string_view> positional_fields(std::string_view section) {
    struct Row {
        std::string_view name;
        std::span<const std::string_view> fields;
    };
    static const Row rows[] = {
        {"general", general::field_names},
        {"auto_phrase", auto_phrase::field_names},
        {"fuzzy", fuzzy::field_names},
        {"dictionaries", dictionaries::field_names},
        {"aux_code", aux_code::field_names},
        {"apps", apps::field_names},
        {"predict", predict::field_names},
        {"status_bar", status_bar::field_names},
        {"model", local_model::field_names},
        {"clipboard", clipboard::field_names},
        {"update", update::field_names},
    };
    for (const Row& row : rows) {
        if (row.name == section) return row.fields;
    }
    return {};
}

// Turns `name = [v0, v1]` into `name = { k0 = v0, k1 = v1 }` in place and
// then into a [name] section, so that each value keeps its notation and the
// comments above the key move above the header. Elements past the last key
// mean nothing to the reader and are dropped.
base::Result<void, toml::EditError> positional_to_section(toml::Document& doc, const toml::KeyPath& path,
                                                          std::span<const std::string_view> fields) {
    const toml::Node* array = find_path(doc.root(), path.keys());
    std::string inline_table = "{ ";
    std::size_t count = std::min(array->size(), fields.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) inline_table += ", ";
        inline_table += toml::format_key(fields[i]);
        inline_table += " = ";
        inline_table += array->at(i)->raw();
    }
    inline_table += count ? " }" : "}";
    std::string text = doc.to_string();
    toml::Span span = array->span();
    text.replace(span.start, span.size(), inline_table);
    if (auto r = reparse_into(doc, text); !r) return r;
    return toml::to_standard_table(doc, path);
}

}  // namespace

// ---- detail ----------------------------------------------------------------------

namespace detail {

std::size_t line_start(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t nl = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

std::size_t comment_block_start(const toml::Document& doc, std::size_t offset) {
    std::string_view text = doc.text();
    // A byte-order mark belongs to the file, never to what follows it.
    std::size_t floor = text.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
    std::size_t pos = std::max(line_start(text, offset), floor);
    latest_end_before(doc.root(), pos, floor, 0);
    while (pos > 0) {
        std::size_t previous = line_start(text, pos - 1);
        if (previous < floor) break;
        if (!is_comment_or_blank(text.substr(previous, pos - 1 - previous))) break;
        pos = previous;
    }
    return pos;
}

void register_api_key_lines(std::string_view text) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = base::text::trim(line.substr(0, eq));
        if (key != "api_key" && !key.ends_with(".api_key")) continue;
        std::string_view value = base::text::trim(line.substr(eq + 1));
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            char quote = value.front();
            value.remove_prefix(1);
            value = value.substr(0, value.find(quote));
        } else {
            value = value.substr(0, value.find_first_of(" \t#"));
        }
        register_redacted_secret(value);
    }
}

std::size_t content_line_end(const toml::Document& doc, const toml::Node& node) {
    std::string_view text = doc.text();
    std::size_t last = node.span().end;
    latest_end_before(node, text.size(), last, 0);
    std::size_t nl = text.find('\n', last == 0 ? 0 : last - 1);
    return nl == std::string_view::npos ? text.size() : nl + 1;
}

// Unlike fs_util::read_optional nothing is replaced: bytes a patch had
// quietly changed would be lost for good when it writes the text back. The
// shared reader opens without blocking and takes regular files only, so a
// FIFO or a link to /dev/zero named config.toml is refused at once.
base::Result<std::optional<std::string>, IoError> read_utf8(const fs::path& path) {
    auto bytes = base::file::read_regular(path, max_config_bytes);
    if (!bytes) {
        if (bytes.error().is_not_found()) return std::optional<std::string>();
        return err(IoError::from_read_error(bytes.error()));
    }
    if (auto valid = base::text::validate_utf8(*bytes); !valid) {
        return err(IoError::other("stream did not contain valid UTF-8: " + valid.error().describe()));
    }
    return std::optional<std::string>(std::move(*bytes));
}

}  // namespace detail

// ---- the operations --------------------------------------------------------------

base::Result<bool, ConfigError> write_default_if_missing(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!ec && status.type() != fs::file_type::not_found) return false;
    IoError e = ec ? IoError::from_code(ec) : IoError::from_errno(ENOENT);
    // Only a path where nothing lies gets the template. Permission trouble or
    // a failing disk say nothing about whether the user's file is there.
    if (!e.is_not_found()) return err(ConfigError::read(path, std::move(e)));
    // Created only as a new file: one that another program wrote since the
    // look above is the user's and stays. The template holds nothing of the
    // user's and an empty file reads as the defaults too, so the first start
    // does not wait for the disk to take it.
    if (auto w = fs_util::write_new_atomically(path, default_template(), fs_util::Flush::Skip); !w) {
        if (w.error().code() == std::errc::file_exists) return false;
        return err(ConfigError::write(path, std::move(w).error()));
    }
    return true;
}

base::Result<Config, ConfigError> load_text(const fs::path& path, std::string_view text) {
    // Editors on Windows like to start UTF-8 files with a byte-order mark;
    // it is no setting.
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    auto doc = toml::parse(text);
    if (!doc) return err(ConfigError::invalid(path, de::from_parse_error(doc.error()), std::string(text)));
    auto config = root::reader(*doc);
    if (!config) return err(ConfigError::invalid(path, std::move(config).error(), std::string(text)));
    return std::move(*config);
}

base::Result<Config, ConfigError> load(const fs::path& path) {
    auto read = detail::read_utf8(path);
    if (!read) return err(ConfigError::read(path, std::move(read).error()));
    if (!*read) return Config::defaults();
    auto config = load_text(path, **read);
    if (!config) {
        detail::register_api_key_lines(**read);
        return config;
    }
    register_api_keys(config->predict);
    apply_ui_language(config->general.ui_language);
    return config;
}

base::Result<toml::KeyPath, toml::EditError> table_at_path(toml::Document& doc, std::string_view table_path) {
    std::vector<std::string> pieces = split_dotted(table_path);
    std::vector<std::string> prefix;
    for (const std::string& name : pieces) {
        prefix.push_back(name);
        toml::KeyPath path(prefix);
        const toml::Node* node = find_path(doc.root(), prefix);
        base::Result<void, toml::EditError> step;
        if (node && node->is_inline_table()) {
            step = toml::to_standard_table(doc, path);
        } else if (node && node->is_table()) {
            continue;
        } else if (node && node->is_array() && !node->is_array_of_tables() && prefix.size() == 1 &&
                   !positional_fields(name).empty()) {
            step = positional_to_section(doc, path, positional_fields(name));
        } else {
            if (node) {
                if (auto removed = toml::remove(doc, path); !removed) return err(std::move(removed).error());
            }
            step = toml::ensure_table(doc, path);
        }
        if (!step) return err(std::move(step).error());
    }
    return toml::KeyPath(pieces);
}

ThemeValueKind theme_value_kind(const toml::Document& doc) {
    const toml::Node* general = doc.root().find("general");
    const toml::Node* theme = general ? general->find("theme") : nullptr;
    const std::string* text = theme ? theme->as_string() : nullptr;
    if (!text) return ThemeValueKind::Other;
    std::string_view word = base::text::trim(*text);
    if (word == "system") return ThemeValueKind::System;
    if (word == "light") return ThemeValueKind::Light;
    if (word == "dark") return ThemeValueKind::Dark;
    return ThemeValueKind::Other;
}

base::Result<void, toml::EditError> set_appearance(toml::Document& doc, ThemeValueKind kind) {
    std::string_view word;
    switch (kind) {
        case ThemeValueKind::System: word = "system"; break;
        case ThemeValueKind::Light: word = "light"; break;
        case ThemeValueKind::Dark: word = "dark"; break;
        case ThemeValueKind::Other: return {};
    }
    const toml::Node* general = doc.root().find("general");
    if (!general || !general->is_table() || general->is_inline_table()) return {};
    const toml::KeyPath table{"general"};
    if (!general->find_entry("appearance")) {
        if (auto r = toml::set(doc, {"general", "appearance"}, toml::Value(word)); !r) return r;
    }
    if (theme_value_kind(doc) != ThemeValueKind::Other) {
        toml::SetOptions keep{.keep_comment = true};
        if (auto r = toml::set(doc, {"general", "theme"}, toml::Value(general::default_theme_id), keep); !r) return r;
    }
    if (auto r = replace_comment_block(doc, table, "theme", theme_comment_line); !r) return r;
    return replace_comment_block(doc, table, "appearance", appearance_comment_line);
}

base::Result<void, ConfigError> write_text_creating_dir(const fs::path& path, std::string_view text) {
    if (auto w = fs_util::write_atomically(path, text); !w) return err(ConfigError::write(path, std::move(w).error()));
    return {};
}

base::Result<void, ConfigError> set_toml_value(const fs::path& path, std::string_view table_path, std::string_view key,
                                               const toml::Value& new_value) {
    auto read = detail::read_utf8(path);
    if (!read) return err(ConfigError::read(path, std::move(read).error()));
    // Only a file that is not there starts from the template; any other read
    // failure was returned above and the file stays as it is.
    const bool from_template = !read->has_value();
    std::string text = from_template ? std::string(default_template()) : std::move(**read);
    auto doc = toml::parse(text);
    if (!doc) {
        detail::register_api_key_lines(text);
        return err(ConfigError::edit(path, doc.error().to_string()));
    }
    auto edit_failed = [&](toml::EditError e) { return err(ConfigError::edit(path, std::move(e.message))); };

    ThemeValueKind before = ThemeValueKind::Other;
    if (table_path == "general" && (key == "theme" || key == "appearance")) before = theme_value_kind(*doc);

    auto table = table_at_path(*doc, table_path);
    if (!table) return edit_failed(std::move(table).error());
    std::vector<std::string> keys(table->keys().begin(), table->keys().end());
    keys.emplace_back(key);
    // A key that is a section of its own ([status_bar.x]) cannot take a plain
    // value in place; the new value replaces it whole.
    if (const toml::Node* old = find_path(doc->root(), keys);
        old && ((old->is_table() && !old->is_inline_table()) || old->is_array_of_tables())) {
        if (auto r = toml::remove(*doc, keys); !r) return edit_failed(std::move(r).error());
    }
    // The comment after the old value is the user's note on the key; it still
    // applies to the new value.
    if (auto r = toml::set(*doc, keys, new_value, {.keep_comment = true}); !r) return edit_failed(std::move(r).error());
    if (auto r = set_appearance(*doc, before); !r) return edit_failed(std::move(r).error());
    if (from_template) {
        // Another program may have written the file since it was found
        // missing; that file wins over a template-based one.
        if (auto w = fs_util::write_new_atomically(path, doc->to_string()); !w) {
            return err(ConfigError::write(path, std::move(w).error()));
        }
        return {};
    }
    return write_text_creating_dir(path, doc->to_string());
}

base::Result<void, ConfigError> set_value(const fs::path& path, std::string_view table_path, std::string_view key,
                                          const PatchValue& value) {
    return set_toml_value(path, table_path, key, std::visit([](const auto& v) { return toml::Value(v); }, value));
}

base::Result<void, ConfigError> set_list(const fs::path& path, std::string_view table_path, std::string_view key,
                                         std::span<const std::string> items) {
    toml::Value::Array array;
    array.reserve(items.size());
    for (const std::string& item : items) array.emplace_back(item);
    return set_toml_value(path, table_path, key, toml::Value::array(std::move(array)));
}

base::Result<void, ConfigError> remove_key(const fs::path& path, std::string_view table_path, std::string_view key) {
    auto read = detail::read_utf8(path);
    if (!read) return err(ConfigError::read(path, std::move(read).error()));
    if (!read->has_value()) return {};
    auto doc = toml::parse(**read);
    if (!doc) {
        detail::register_api_key_lines(**read);
        return err(ConfigError::edit(path, doc.error().to_string()));
    }
    std::vector<std::string> keys = split_dotted(table_path);
    keys.emplace_back(key);
    if (find_path(doc->root(), keys) == nullptr) return {};
    if (auto r = toml::remove(*doc, keys); !r) return err(ConfigError::edit(path, std::move(r).error().message));
    return write_text_creating_dir(path, doc->to_string());
}

void register_redacted_secret(std::string_view secret) {
    // Every key is listed, however short: a short key leaking into a log
    // file is still a leaked key.
    std::string_view trimmed = base::text::trim(secret);
    if (!trimmed.empty()) base::log::add_secret(trimmed);
}

std::string redact_secrets(std::string_view text) { return base::log::redact(text); }

}  // namespace veltrana::platform::config

// ---- the UI text catalog ---------------------------------------------------------

namespace veltrana::platform::catalog {

// Generated by the build from this library's and the engine's catalog files.
const tessaline::i18n::Catalog& platform_catalog();
const tessaline::i18n::Catalog& engine_catalog();

namespace {

// The catalogs of the texts this library shows; see the library's build file.
const tessaline::i18n::Catalog* const* builtin_catalogs() {
    static const tessaline::i18n::Catalog* const catalogs[] = {&platform_catalog(), &engine_catalog(), nullptr};
    return catalogs;
}

bool has_key(const tessaline::i18n::Catalog& catalog, std::string_view key) {
    for (const tessaline::i18n::catalog::TextMap& map : catalog.init()) {
        if (map.find(key) != map.end()) return true;
    }
    return false;
}

// The platform's and the engine's catalogs as one: a key is answered by the
// catalog that carries it, along that catalog's own fallbacks (the locale,
// its language when no locale has that code, English, the first locale), in
// the locale the toolkit holds for the whole process.
class BuiltinCatalog final : public Catalog {
public:
    std::string lookup(std::string_view key) const override {
        for (const tessaline::i18n::Catalog* const* c = builtin_catalogs(); *c != nullptr; ++c) {
            if (has_key(**c, key)) return std::string(tessaline::i18n::lookup_catalog_text(**c, key));
        }
        return std::string(key);
    }
    // The toolkit's locale is set beside this one (set_locale below).
    void set_locale(std::string_view) override {}
};

struct State {
    std::mutex mutex;
    std::shared_ptr<Catalog> catalog = std::make_shared<BuiltinCatalog>();
    std::string locale = "zh-Hans";
};

State& state() {
    // Never destroyed: texts may still be looked up while the process exits.
    static State* s = new State();
    return *s;
}

}  // namespace

void install(std::shared_ptr<Catalog> catalog) {
    if (!catalog) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    catalog->set_locale(s.locale);
    s.catalog = std::move(catalog);
}

std::string lookup_catalog_text(std::string_view key) {
    // Under the lock: a locale set on another thread must not change the
    // catalog halfway through a lookup.
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.catalog->lookup(key);
}

std::string text_with_args(std::string_view key, std::initializer_list<Arg> args) {
    std::string text = lookup_catalog_text(key);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // One pass, so that a value holding "{name}" is never replaced again.
    while (pos < text.size()) {
        std::size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break;
        std::string_view name = std::string_view(text).substr(open + 1, close - open - 1);
        const Arg* arg = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.name == name; });
        out.append(text, pos, open - pos);
        if (arg != args.end()) {
            out += arg->value;
            pos = close + 1;
        } else {
            out += '{';
            pos = open + 1;
        }
    }
    out.append(text, pos);
    return out;
}

void set_locale(std::string_view locale) {
    std::string tag(base::text::trim(locale));
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.locale = tag;
    s.catalog->set_locale(tag);
    // The toolkit's catalogs (the text service's menu, the windows) follow
    // the same setting.
    tessaline::i18n::catalog::set_locale(tag);
}

std::string current_locale() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.locale;
}

}  // namespace veltrana::platform::catalog
