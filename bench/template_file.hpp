#pragma once
// A config.toml from the commented default template in a temporary folder
// of its own, removed afterwards: the file a first start writes.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "veltrana-platform/config/template.hpp"

class TemplateFile {
public:
    TemplateFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltrana-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        std::ofstream(path(), std::ios::binary) << veltrana::platform::config::default_template();
    }
    ~TemplateFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TemplateFile(const TemplateFile&) = delete;
    TemplateFile& operator=(const TemplateFile&) = delete;
    std::filesystem::path path() const { return dir_ / "config.toml"; }

private:
    std::filesystem::path dir_;
};
