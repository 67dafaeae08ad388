#pragma once
// The toolkit's collection of font faces. A face is a record: where its bytes
// live (a file, mapped when its bytes are needed, never copied), which face of
// a collection file it is, its family names, weight, style and stretch. The
// order of the faces is the order in which they were added, and fallback
// follows it, so nothing here ever reorders them.

#include "veltrana-base/result.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// Stays valid while the face is in its database; a removed face's
// identifier is never handed out again.
struct FaceId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;
    auto operator<=>(const FaceId&) const = default;
};

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FamilyName {
    std::string name;
    // The name table's language id (0x0409 US English).
    std::uint16_t language = 0x0409;
};

struct FaceInfo {
    FaceId id;
    std::string path;
    std::uint32_t index = 0;
    // US English first, then the others in the font's order.
    std::vector<FamilyName> families;
    std::string post_script_name;
    FontStyle style = FontStyle::Normal;
    std::uint16_t weight = 400;
    // OS/2 width class, 1 (ultra-condensed) to 9; 5 is normal.
    std::uint16_t stretch = 5;
    bool monospaced = false;
};

class FontDatabase {
public:
    FontDatabase();

    // Adds every face of the font file (each face of a collection), in the
    // file's order. The error is FreeType's words for the failure.
    veltrana::base::Result<std::size_t, std::string> load_font_file(const std::string& path);
    // Adds the one face `index` of the file.
    veltrana::base::Result<FaceId, std::string> load_font_face(const std::string& path, std::uint32_t index);

    // A copy of a face's record with a new identifier, appended.
    FaceId push_face(FaceInfo info);
    bool remove_face(FaceId id);

    const std::vector<FaceInfo>& faces() const { return faces_; }
    const FaceInfo* face(FaceId id) const;
    std::size_t len() const { return faces_.size(); }

    // The generic family names: "sans-serif" is the UI family.
    void set_sans_serif_family(std::string name) { sans_serif_ = std::move(name); }
    const std::string& sans_serif_family() const { return sans_serif_; }
    const std::string& serif_family() const { return serif_; }
    const std::string& cursive_family() const { return cursive_; }
    const std::string& fantasy_family() const { return fantasy_; }
    const std::string& monospace_family() const { return monospace_; }

private:
    std::vector<FaceInfo> faces_;
    std::uint32_t next_index_ = 0;
    std::string sans_serif_ = "Arial";
    std::string serif_ = "Times New Roman";
    std::string cursive_ = "Comic Sans MS";
    std::string fantasy_ = "Impact";
    std::string monospace_ = "Courier New";
};

}  // namespace tessaline
