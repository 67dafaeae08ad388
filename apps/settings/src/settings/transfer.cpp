/*
 * Moves settings between computers as TOML text. Export parses the configuration, strips phrases,
 * API keys and the private entries, and writes the rest under a header. Import takes the chosen
 * file as the base and puts this computer's phrases and local entries into it, so other settings
 * the file doesn't mention are not kept from the current configuration. export_text and
 * merge_import only turn text into text; export_config and import_config add the dialogs, the file
 * access and the notice.
 */
#include "settings/transfer.hpp"

#include <fstream>

#include "settings/config.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::settings::transfer {

namespace fs = std::filesystem;
namespace toml = base::toml;

namespace {

constexpr std::string_view row = "config-transfer";

// A nesting deeper than this is no configuration; the walk stops there.
constexpr int max_depth = 64;

// Names a key directly inside a top-level table.
struct Travel {
    std::string_view table;
    std::string_view key;
};
// Entries that stay on this computer, besides the phrases.
constexpr Travel local_entries[] = {
    {"predict", "api_key"}, {"predict", "base_url"}, {"predict", "api_key_env"}, {"status_bar", "x"}, {"status_bar", "y"},
};
// Entries an export leaves out.
constexpr Travel private_entries[] = {{"predict", "api_key"}, {"status_bar", "x"}, {"status_bar", "y"}};

// Null gives false, so the result of find can go straight in, and a true result lets the caller
// use the table without a null check.
bool is_plain_table(const toml::Node* node) {
    return node && node->is_table() && (node->table_kind() == toml::TableKind::Standard || node->is_inline_table() ||
                                        node->table_kind() == toml::TableKind::Implicit ||
                                        node->table_kind() == toml::TableKind::Dotted);
}

// Depth-first walk in document order. path is one shared scratch list: each name is pushed before
// the descent and popped after it, and out gets copies. Array positions become decimal names, so
// the key in the first element of an array "services" is found as services, 0, api_key. What an
// api_key holds is not searched further, since removing it takes its content along.
void collect_api_keys(const toml::Node& node, std::vector<std::string>& path, std::vector<std::vector<std::string>>& out,
                      int depth) {
    if (depth > max_depth) return;
    if (node.is_table()) {
        for (const toml::Entry& e : node.entries()) {
            path.emplace_back(e.key);
            if (e.key == "api_key") {
                out.push_back(path);
            } else {
                collect_api_keys(e.value(), path, out, depth + 1);
            }
            path.pop_back();
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) {
            path.push_back(std::to_string(i));
            collect_api_keys(*node.at(i), path, out, depth + 1);
            path.pop_back();
        }
    }
}

// Rebuilds a node as a free-standing value for toml::set. One element that can't be converted
// fails the whole value, so an array or table is never copied in part.
std::optional<toml::Value> value_of(const toml::Node& node, int depth) {
    if (depth > max_depth) return std::nullopt;
    switch (node.kind()) {
        case toml::Kind::String: return toml::Value(*node.as_string());
        case toml::Kind::Integer:
            // Signed is tried first; the unsigned form serves numbers above 9223372036854775807.
            if (auto v = node.as_i64()) return toml::Value(*v);
            if (auto v = node.as_u64()) return toml::Value(*v);
            return std::nullopt;
        case toml::Kind::Float: return toml::Value(node.as_float()->value);
        case toml::Kind::Boolean: return toml::Value(*node.as_bool());
        case toml::Kind::Datetime: return toml::Value(*node.as_datetime());
        case toml::Kind::Array: {
            toml::Value::Array items;
            for (const toml::Node& item : node) {
                auto v = value_of(item, depth + 1);
                if (!v) return std::nullopt;
                items.push_back(std::move(*v));
            }
            return toml::Value::array(std::move(items));
        }
        case toml::Kind::Table: {
            toml::Value::Table entries;
            for (const toml::Entry& e : node.entries()) {
                auto v = value_of(e.value(), depth + 1);
                if (!v) return std::nullopt;
                entries.emplace_back(std::string(e.key), std::move(*v));
            }
            return toml::Value::table(std::move(entries));
        }
    }
    return std::nullopt;
}

// Writes a copy of `node` at `path` of `doc`, as standard tables and arrays of
// tables where the source has them.
bool copy_node(toml::Document& doc, std::vector<std::string>& path, const toml::Node& node, int depth) {
    // On failure the document can be left partly changed and path may keep an extra name, so
    // callers drop the whole merge.
    if (depth > max_depth) return false;
    if (node.is_array_of_tables()) {
        for (const toml::Node& element : node) {
            // Appends and does not replace: a target that already had two elements would get index
            // 2 next. merge_import therefore clears the phrases first.
            auto index = toml::append_table(doc, toml::KeyPath(path));
            if (!index) return false;
            path.push_back(std::to_string(*index));
            for (const toml::Entry& e : element.entries()) {
                path.emplace_back(e.key);
                bool ok = copy_node(doc, path, e.value(), depth + 1);
                path.pop_back();
                if (!ok) return false;
            }
            path.pop_back();
        }
        return true;
    }
    if (node.is_table() && !node.is_inline_table()) {
        // Made before its entries, so an empty table is copied as well.
        if (!toml::ensure_table(doc, toml::KeyPath(path))) return false;
        for (const toml::Entry& e : node.entries()) {
            path.emplace_back(e.key);
            bool ok = copy_node(doc, path, e.value(), depth + 1);
            path.pop_back();
            if (!ok) return false;
        }
        return true;
    }
    // What is left here are scalars, ordinary arrays and inline tables, each set as one value.
    auto value = value_of(node, depth);
    return value && toml::set(doc, toml::KeyPath(path), *value) ? true : false;
}

std::optional<std::string> read_text(const fs::path& path, std::string& error) {
    auto bytes = base::file::read_regular(path, platform::config::detail::max_config_bytes);
    if (!bytes) {
        error = bytes.error().describe();
        return std::nullopt;
    }
    return std::move(*bytes);
}

// Empty on success, else the error text, so callers test it the opposite way round from a Result.
std::optional<std::string> write_file(const fs::path& path, std::string_view text) {
    if (auto w = platform::fs_util::write_atomically(path, text); !w) return w.error().to_string();
    return std::nullopt;
}

}  // namespace

std::vector<std::vector<std::string>> api_key_paths(const toml::Document& doc) {
    std::vector<std::vector<std::string>> found;
    std::vector<std::string> path;
    collect_api_keys(doc.root(), path, found, 0);
    return found;
}

// A false result can leave some keys already removed, so the document must then be dropped.
bool remove_api_keys(toml::Document& doc) {
    const std::vector<std::vector<std::string>> found = api_key_paths(doc);
    // Deepest and last first, so that earlier paths stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (!toml::remove(doc, toml::KeyPath(*it))) return false;
    }
    return true;
}

base::Result<std::string, std::string> export_text(std::string_view config_text) {
    auto doc = toml::parse(config_text);
    if (!doc) return base::err(text("settings_file.unreadable", {{"error", doc.error().to_string()}}));
    bool ok = true;
    if (doc->root().find("custom_phrases")) ok = ok && toml::remove(*doc, {"custom_phrases"}) ? true : false;
    ok = ok && remove_api_keys(*doc);
    for (const Travel& t : private_entries) {
        const toml::Node* table = doc->root().find(t.table);
        // Looked up first, since the entry may be absent; predict.api_key is already gone through
        // remove_api_keys.
        if (is_plain_table(table) && table->find(t.key)) ok = ok && toml::remove(*doc, {t.table, t.key}) ? true : false;
    }
    if (!ok) return base::err(text("settings_file.unreadable", {{"error", "edit failed"}}));
    return std::string(export_header) + "\n\n" + doc->to_string();
}

// Edits the parsed incoming document in place and only reads the current one; a failure returns an
// error text, and no half-merged text gets out.
base::Result<std::string, std::string> merge_import(std::string_view current_text, std::string_view incoming_text) {
    auto incoming = toml::parse(incoming_text);
    if (!incoming) return base::err(text("settings_file.unreadable", {{"error", incoming.error().to_string()}}));
    // Checked before any merging, so a bad file is reported as invalid and not as a failed merge.
    if (auto typed = platform::config::load_text("import", incoming_text); !typed) {
        return base::err(text("settings_file.invalid", {{"error", typed.error().cause()}}));
    }
    auto current = toml::parse(current_text);
    if (!current) return base::err(text("settings_file.unreadable", {{"error", current.error().to_string()}}));
    auto failed = [] { return base::err(text("settings_file.merge_failed", {{"error", "edit failed"}})); };

    // Must go before the copy below, because copy_node appends to an existing array of tables.
    if (incoming->root().find("custom_phrases") && !toml::remove(*incoming, {"custom_phrases"})) return failed();
    if (!remove_api_keys(*incoming)) return failed();
    if (const toml::Node* phrases = current->root().find("custom_phrases")) {
        std::vector<std::string> path{"custom_phrases"};
        if (!copy_node(*incoming, path, *phrases, 0)) return failed();
    }
    // The import's value goes out even when this computer has none. With status_bar.x 10 in the
    // file and 40 here, the result has 40; with none here, it has none.
    for (const Travel& t : local_entries) {
        const toml::Node* theirs = incoming->root().find(t.table);
        if (is_plain_table(theirs) && theirs->find(t.key) && !toml::remove(*incoming, {t.table, t.key})) return failed();
        const toml::Node* ours = current->root().find(t.table);
        if (!is_plain_table(ours) || !ours->find(t.key)) continue;
        // Creates the table when the file has none. If the file uses the name for something that
        // is no plain table, the local entry is left out.
        if (!incoming->root().find(t.table) && !toml::ensure_table(*incoming, {t.table})) return failed();
        if (!is_plain_table(incoming->root().find(t.table))) continue;
        std::vector<std::string> path{std::string(t.table), std::string(t.key)};
        if (!copy_node(*incoming, path, *ours->find(t.key), 0)) return failed();
    }
    // The merged text is checked once more, since the phrases and local entries came from a text
    // that was parsed here but not put through load_text.
    std::string merged = incoming->to_string();
    if (auto typed = platform::config::load_text("import", merged); !typed) {
        return base::err(text("settings_file.merge_failed", {{"error", typed.error().cause()}}));
    }
    return merged;
}

void export_config(App& app) {
    std::string error;
    // Reading and stripping come before the dialog, so a broken configuration is reported without
    // asking for a file name first.
    auto current = read_text(app.config_path, error);
    if (!current) return app.notice.set(row, text("transfer.cant_read_config", {{"error", error}}));
    auto exported = export_text(*current);
    if (!exported) return app.notice.set(row, std::move(exported).error());
    if (!app.system) return;
    const std::string date = app.system->local_date();
    auto target = app.system->save_file(settings_ui::SaveDialog{text("transfer.export_title"),
                                                   text("transfer.file_name", {{"date", date}}),
                                                   {settings_ui::FileType{text("transfer.file_filter"), "toml"}}});
    if (!target) return;
    if (auto w = write_file(*target, *exported)) return app.notice.set(row, text("transfer.cant_write", {{"error", *w}}));
    app.notice.set(row, text("transfer.exported", {{"path", target->string()}}));
}

void import_config(App& app) {
    if (!app.system) return;
    auto chosen = app.system->open_file(settings_ui::OpenDialog{
        text("transfer.import_title"),
        {settings_ui::FileType{text("transfer.file_filter"), "toml"}, settings_ui::FileType{text("import.all_files"), "*"}}});
    if (!chosen) return;
    std::string ignored;
    const std::string current = read_text(app.config_path, ignored).value_or("");
    std::string message;
    std::string error;
    // Each branch runs only if the steps before it succeeded: read, merge, back up, write. The
    // backup holds the old text and is written before the configuration is replaced, so a failed
    // backup leaves that file untouched. An empty current text has nothing to back up.
    if (auto incoming = read_text(*chosen, error); !incoming) {
        message = text("transfer.cant_read", {{"error", error}});
    } else if (auto merged = merge_import(current, *incoming); !merged) {
        message = std::move(merged).error();
    } else if (auto backup = current.empty() ? std::nullopt
                                             : write_file(app.config_path.parent_path() / backup_name, current)) {
        message = text("transfer.backup_failed", {{"error", *backup}});
    } else if (auto w = write_file(app.config_path, *merged)) {
        message = text("transfer.cant_write", {{"error", *w}});
    } else {
        message = text("transfer.imported", {{"file", backup_name}});
    }
    // Runs after a failure too; the message is set last, after the reload.
    config::reload(app);
    app.notice.set(row, std::move(message));
}

}  // namespace veltrana::settings::transfer
