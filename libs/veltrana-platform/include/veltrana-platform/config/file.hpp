#pragma once
// config.toml as a file: the commented default written at first start,
// loading it into Config, patching one key back in place with the user's
// comments and layout kept, and the secrets that the log must never show.
//
// Every write re-reads the file, edits it as a lossless document and replaces
// it whole through fs_util::write_atomically: a change made by hand since the
// last load survives, and a reader never sees half a file. Nothing locks the
// file; the last write wins.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::platform::config {

// The failure of a file operation of this module: which step failed, the
// file, and the cause in its own words.
class ConfigError {
public:
    enum class Kind {
        Read,     // the file is there but cannot be read, or is not UTF-8
        Write,    // creating its folder or replacing it failed
        Invalid,  // not TOML, or a value the configuration cannot hold
        Edit,     // not TOML, found by the document editor of a patch
    };

    ConfigError() = default;
    static ConfigError read(std::filesystem::path path, IoError cause);
    static ConfigError write(std::filesystem::path path, IoError cause);
    // `source` is the text the error's span points into, so that the display
    // names line and column.
    static ConfigError invalid(std::filesystem::path path, base::toml::de::Error cause, std::string source);
    static ConfigError edit(std::filesystem::path path, std::string cause);

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    // Read and Write: the system's failure.
    const std::optional<IoError>& io_error() const { return io_; }
    // Invalid: the reader's failure with its span and key path.
    const std::optional<base::toml::de::Error>& invalid_error() const { return invalid_; }
    // The cause's own display text, without the path.
    const std::string& cause() const { return cause_; }

    // "failed to read config <path>: <cause>", "failed to write config ...",
    // "invalid config <path>: <cause>", "cannot edit config <path> in place: <cause>".
    std::string to_string() const;

private:
    ConfigError(Kind kind, std::filesystem::path path, std::string cause)
        : kind_(kind), path_(std::move(path)), cause_(std::move(cause)) {}

    Kind kind_ = Kind::Read;
    std::filesystem::path path_;
    std::string cause_;
    std::optional<IoError> io_;
    std::optional<base::toml::de::Error> invalid_;
};

// Writes the commented default when nothing lies at the path: true when it
// wrote, false when a file is there. A path that exists but cannot be looked
// at (a folder without search permission, say) is a Read failure and is left
// alone: a file that might hold the user's settings is never replaced by the
// default.
base::Result<bool, ConfigError> write_default_if_missing(const std::filesystem::path& path);

// Config::load. A missing file gives the defaults and touches nothing else. A
// file that loads registers its cloud API keys (the file's and the one in the
// environment) as log secrets and sets the UI text locale from
// `ui_language`; one that does not still has every value written to an
// `api_key` registered, since its failure quotes a line of it. A leading
// byte-order mark is skipped. Logs nothing: the caller decides between the defaults, the
// configuration in force, or an empty phrase list.
base::Result<Config, ConfigError> load(const std::filesystem::path& path);

// Config::load on text already read (`path` only names it in errors); no
// secret is registered and the locale is left alone.
base::Result<Config, ConfigError> load_text(const std::filesystem::path& path, std::string_view text);

// The value of a single-key patch.
using PatchValue = std::variant<bool, std::int64_t, std::string>;

// Sets `key` in the table named by the dotted `table_path` ("general",
// "status_bar"), creating what is missing, and writes the file; a missing
// file starts from the template. An existing key keeps its place, the comment
// lines above it and the comment after its value; only the value changes.
// Patching `theme` or `appearance` of [general] also moves an older file's
// appearance out of `theme` (set_appearance). A file that cannot be read or
// parsed is never written.
base::Result<void, ConfigError> set_value(const std::filesystem::path& path, std::string_view table_path,
                                          std::string_view key, const PatchValue& value);

// set_value for any TOML value (a float, an array, an inline table). When the
// file was missing, the template-based file is created only if nothing has
// appeared at the path meanwhile.
base::Result<void, ConfigError> set_toml_value(const std::filesystem::path& path, std::string_view table_path,
                                               std::string_view key, const base::toml::Value& value);
// set_value with an array of strings.
base::Result<void, ConfigError> set_list(const std::filesystem::path& path, std::string_view table_path,
                                         std::string_view key, std::span<const std::string> items);

// Removes `key` from the table named by the dotted path, keeping everything
// else as written. A missing file, table or key changes nothing; a file that
// cannot be read or parsed is never written.
base::Result<void, ConfigError> remove_key(const std::filesystem::path& path, std::string_view table_path,
                                           std::string_view key);

// Makes the table named by a dotted path (split at every ".", no quoting)
// exist as a table with its own header and returns its key path. On the way
// an inline table becomes a [header] section with the same keys; a section
// written in its positional form (`status_bar = [true, 100]`) becomes a
// section with one named key per element, so that no value is lost; any other
// value there (a number, a date, an array of tables) is replaced by an empty
// table.
base::Result<base::toml::KeyPath, base::toml::EditError> table_at_path(base::toml::Document& doc,
                                                                       std::string_view table_path);

// What `theme` of [general] holds, for the appearance migration.
enum class ThemeValueKind { System, Light, Dark, Other };

// "system", "light" or "dark" (trimmed, exact) in a string `theme` of
// `general`; Other for anything else or nothing.
ThemeValueKind theme_value_kind(const base::toml::Document& doc);

// Moves an appearance that an older file kept in `theme` to `appearance`:
// adds `appearance` when missing, puts the default theme id in a `theme` that
// holds an appearance word, and gives each of the two keys the template's one
// comment line in place of whatever comment and blank lines stood above it.
// Does nothing for Other or when `general` is not a section.
base::Result<void, base::toml::EditError> set_appearance(base::toml::Document& doc, ThemeValueKind kind);

// Creates the missing folders and replaces the file with `text` atomically.
base::Result<void, ConfigError> write_text_creating_dir(const std::filesystem::path& path, std::string_view text);

// Registers a text that the log must never show (the cloud API key): every
// occurrence is written as "***" on every sink. Surrounding white space is
// dropped; an empty text is ignored; a text is listed once and stays listed
// for the life of the process.
void register_redacted_secret(std::string_view secret);
// `text` with every registered secret masked.
std::string redact_secrets(std::string_view text);

namespace detail {

// The start of the line holding `offset`.
std::size_t line_start(std::string_view text, std::size_t offset);
// The start of the run of comment and blank lines right above the line
// holding `offset`, up to the line that holds the document's previous
// content (a value, a key, a header); the line start itself when there is
// none. Text inside a multi-line string never counts as a comment.
std::size_t comment_block_start(const base::toml::Document& doc, std::size_t offset);
// Just past the line end of the line holding the last byte of `node` and
// everything under it (keys, values, sub-table headers); the text's end
// when that line has no line end.
std::size_t content_line_end(const base::toml::Document& doc, const base::toml::Node& node);

// Registers as secrets the values written to every key named api_key in
// `text`, read line by line. A file that does not parse may still hold the
// key, and the display of its failure quotes the line it stopped at, which
// callers log.
void register_api_key_lines(std::string_view text);

// A configuration larger than this is refused rather than read: the
// template is a few kilobytes, and even thousands of custom phrases stay far
// below it.
inline constexpr std::size_t max_config_bytes = std::size_t{16} << 20;

// The file's bytes, checked to be UTF-8 (a patch writes them back, so none
// may be replaced); none when nothing lies at the path. Anything but a
// regular file, and a file past max_config_bytes, is an error.
base::Result<std::optional<std::string>, IoError> read_utf8(const std::filesystem::path& path);

}  // namespace detail

}  // namespace veltrana::platform::config

namespace veltrana::platform::catalog {

// The translated UI texts as the configuration and menu code needs them.
// The process has one catalog; until another is installed, a built-in one
// serves the texts of this library and of the engine in every locale of
// their catalogs, with the toolkit's locale rules.
// Both members are called under the catalog's lock.
class Catalog {
public:
    virtual ~Catalog() = default;
    // The text of `key` for the current locale (exact locale, then its
    // language part, then "en", then the catalog's first locale); the key
    // itself when no table has it.
    virtual std::string lookup(std::string_view key) const = 0;
    // The locale tag, already trimmed; empty follows the system language.
    virtual void set_locale(std::string_view locale) = 0;
};

void install(std::shared_ptr<Catalog> catalog);

struct Arg {
    std::string_view name;
    std::string_view value;
};

std::string lookup_catalog_text(std::string_view key);
// The text with every "{name}" of a given argument replaced by its value.
std::string text_with_args(std::string_view key, std::initializer_list<Arg> args);
// Trims the tag and hands it to the catalog, under the catalog's lock.
void set_locale(std::string_view locale);
// The tag last given to set_locale (for callers and tests that want to know
// what a load chose).
std::string current_locale();

}  // namespace veltrana::platform::catalog
