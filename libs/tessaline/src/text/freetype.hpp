/*
 * Ties a FreeType library handle to an object's lifetime, with a failed start showing as false,
 * and turns FreeType error codes into text.
 */
#pragma once
// FreeType's library handle for one use, and its error words.

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tessaline::text::detail {

class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    // A copy would release the same handle twice.
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    explicit operator bool() const { return library_ != nullptr; }
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

inline std::string freetype_error_text(FT_Error e) {
    // FreeType returns null here when built without its error strings, so the number is given
    // instead.
    if (const char* s = FT_Error_String(e)) return s;
    return "FreeType error " + std::to_string(e);
}

}  // namespace tessaline::text::detail
