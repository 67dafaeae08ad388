#pragma once
// What the window render tests share: one text system over the installed
// fonts (loading the CJK faces takes a moment) and PNG output for review.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tessaline/text/font_library.hpp"
#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::render::testing {

inline tessaline::FontLibrary font_library() {
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) throw std::runtime_error(library.error().describe());
    return std::move(*library);
}

inline renderer::RenderedWindow& shared_window() {
    static auto* window = new renderer::RenderedWindow(font_library());
    return *window;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the bytes as NAME under VELTRANA_TEST_OUTPUT when it is set.
inline void write_output(const std::string& name, const std::string& bytes) {
    const char* out = std::getenv("VELTRANA_TEST_OUTPUT");
    if (!out) return;
    std::filesystem::create_directories(out);
    write_file(std::filesystem::path(out) / name, bytes);
}

}  // namespace veltrana::render::testing
