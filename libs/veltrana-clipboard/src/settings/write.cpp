/*
 * Changes one key of the `clipboard` table by reading the whole file, editing the parsed document
 * and writing it back. The checks and the edit happen in memory before the disk is touched, so a
 * refusal there leaves the file as it was. The two typed writers only wrap their value and go
 * through set_value.
 */
#include "veltrana-base/toml/document.hpp"
#include "veltrana-clipboard/settings.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::clipboard::settings {

namespace toml = base::toml;
namespace config = platform::config;
using Step = ClipboardError::Step;

base::Result<void, ClipboardError> set_value(const std::filesystem::path& path, std::string_view key,
                                             const toml::Value& value) {
    auto text = config::detail::read_utf8(path);
    if (!text) return base::err(ClipboardError::directory(Step::Read, path, std::move(text).error()));
    // Without a text to read, an empty document is edited, and the table and key are created in
    // it.
    auto doc = toml::parse(text->value_or(std::string()));
    if (!doc) return base::err(ClipboardError::bad_config(path));
    // A `clipboard` that holds something else (a number, a list) is the
    // user's to sort out; replacing it would lose what they wrote.
    if (const toml::Node* table = doc->root().find("clipboard"); table && !table->is_table()) {
        return base::err(ClipboardError::bad_config(path));
    }
    // The option keeps a comment that stands with the old value.
    if (auto set = toml::set(*doc, {"clipboard", key}, value, {.keep_comment = true}); !set) {
        return base::err(ClipboardError::bad_config(path));
    }
    // A bare file name has no parent and needs no folder. Creating the folder as a step of its own
    // lets its failure be reported as Create, not Write.
    if (std::filesystem::path dir = path.parent_path(); !dir.empty()) {
        if (auto made = platform::fs_util::create_private_dirs(dir); !made) {
            return base::err(ClipboardError::directory(Step::Create, dir, std::move(made).error()));
        }
    }
    if (auto written = config::write_text_creating_dir(path, doc->to_string()); !written) {
        // A write failure that carries no I/O error is wrapped in one made from its cause text,
        // since directory() takes an IoError.
        auto cause = written.error().io_error().value_or(platform::IoError::other(written.error().cause()));
        return base::err(ClipboardError::directory(Step::Write, path, std::move(cause)));
    }
    return {};
}

base::Result<void, ClipboardError> write_bool(const std::filesystem::path& path, std::string_view key, bool value) {
    return set_value(path, key, toml::Value(value));
}

base::Result<void, ClipboardError> write_device_name(const std::filesystem::path& path, std::string_view name) {
    return set_value(path, "device_name", toml::Value(name));
}

}  // namespace veltrana::clipboard::settings
