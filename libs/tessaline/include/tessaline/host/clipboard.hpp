#pragma once
// The process's one system clipboard, installed by the window host. Without
// one (headless) reading gives nothing and writing does nothing.

#include <memory>
#include <optional>
#include <string>

#include "veltrana-base/result.hpp"

namespace tessaline::host::clipboard {

class Backend {
public:
    virtual ~Backend() = default;
    virtual veltrana::base::Result<std::string, std::string> get() = 0;
    virtual veltrana::base::Result<void, std::string> set(const std::string& text) = 0;
};

// Replaces the process's clipboard (none removes it).
void install(std::shared_ptr<Backend> backend);
// None without a clipboard, on a failure (logged) or for an empty text.
std::optional<std::string> read_text();
void write_text(const std::string& text);

}  // namespace tessaline::host::clipboard
