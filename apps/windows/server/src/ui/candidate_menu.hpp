#pragma once
// The candidate menu and the candidate editor as the UI thread receives
// them.

#include "veltrana-platform/pipe/client_message.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::ui {

struct MenuEntry {
    std::string label;
    // The action the click reports back; its meaning is the dispatch's.
    std::uint32_t action = 0;
    bool enabled = true;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct CandidateMenu {
    std::vector<MenuEntry> entries;
    // The candidate's place in the frame, and the screen point clicked.
    std::uint64_t position = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The candidate's text, which the chosen action carries back.
    std::string candidate{};
    friend bool operator==(const CandidateMenu&, const CandidateMenu&) = default;
};

struct CandidateEdit {
    std::uint64_t position = 0;
    std::string translation;
    // The candidate's text, which the editor's result carries back.
    std::string candidate{};
    friend bool operator==(const CandidateEdit&, const CandidateEdit&) = default;
};

}  // namespace veltrana::server::ui
