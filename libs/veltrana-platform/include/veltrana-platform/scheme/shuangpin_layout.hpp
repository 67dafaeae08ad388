#pragma once
// Shuangpin layouts as the scheme catalogue builds them. The parsing tables
// made from a layout, the nine built-in layouts and the checks of a finished
// layout (which keys may carry what, which syllables it leaves untypable)
// belong to the input parser; it plugs them in as the LayoutService, and the
// catalogue relies only on its two outcomes: a failure text, or the list of
// syllables the layout cannot type. The built-in layouts are named by
// config::shuangpin_names.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::platform::scheme {

// A layout: its name and three tables, each with at most one entry per key.
// Read-only once built, and shared by the catalogue entry, the scheme slot
// and the engine.
struct ShuangpinLayout {
    std::string name;
    std::vector<std::pair<char32_t, std::string>> initials;             // key -> zh / ch / sh
    std::vector<std::pair<char32_t, std::vector<std::string>>> finals;  // key -> finals
    std::vector<std::pair<std::string, std::vector<std::string>>> zero_initials;  // syllable -> spellings

    friend bool operator==(const ShuangpinLayout&, const ShuangpinLayout&) = default;
};

// A layout under construction.
class LayoutBuilder {
public:
    explicit LayoutBuilder(std::string name) { parts_.name = std::move(name); }
    // Starts from a copy of another layout's tables, under a new name.
    LayoutBuilder(std::string name, const ShuangpinLayout& base) : parts_(base) { parts_.name = std::move(name); }

    // Removes every initial of the key, then adds the given one, if any.
    void add_initial(char32_t key, std::optional<std::string> initial);
    // Replaces the key's finals (or adds them); an empty list removes the key.
    void add_final(char32_t key, std::vector<std::string> finals);
    // Replaces the syllable's spellings (or adds them); an empty list removes it.
    void add_zero_initial(std::string syllable, std::vector<std::string> spellings);

    const ShuangpinLayout& parts() const { return parts_; }
    ShuangpinLayout take() && { return std::move(parts_); }

private:
    ShuangpinLayout parts_;
};

class LayoutService {
public:
    virtual ~LayoutService() = default;
    // The tables of built-in layout `index` (0..8). Without a parser plugged
    // in: empty tables under the layout's name.
    virtual ShuangpinLayout builtin(std::size_t index) const;
    // Checks a finished layout: the first failure as text, or the pinyin
    // syllables that no two-key spelling of it produces. Without a parser
    // plugged in every layout passes with nothing untypable.
    virtual base::Result<std::vector<std::string>, std::string> validate(const ShuangpinLayout& layout) const;
};

// The service in force; the default one until another is installed.
std::shared_ptr<const LayoutService> layout_service();
// Installs a service (nullptr: the default again) and returns the previous one.
std::shared_ptr<const LayoutService> install_layout_service(std::shared_ptr<const LayoutService> service);

}  // namespace veltrana::platform::scheme
