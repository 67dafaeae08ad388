#pragma once
// The settings window's system seam on a Linux desktop: zenity for the file
// dialogs, xdg-open for pages, folders and files, fontconfig for the family
// list. Programs are started by absolute path, never through a shell.

#include "veltrana-settings-ui/system.hpp"

namespace veltrana::settings_ui {

class LinuxSystem : public System {
public:
    std::optional<std::filesystem::path> save_file(const SaveDialog& dialog) override;
    std::optional<std::filesystem::path> open_file(const OpenDialog& dialog) override;
    std::vector<std::filesystem::path> open_files(const OpenDialog& dialog) override;
    std::optional<std::string> launch(std::string_view program, std::string_view argument) override;
    std::optional<std::string> open(std::string_view target) override;
    RunResult run(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
    std::vector<std::string> font_families() override;
};

// The zenity arguments of the two dialogs (without the program).
std::vector<std::string> zenity_save_arguments(const SaveDialog& dialog);
std::vector<std::string> zenity_open_arguments(const OpenDialog& dialog);

// What may be handed to xdg-open: an https address, or an absolute path.
// Relative paths, other schemes and option-looking texts are refused.
bool openable_target(std::string_view target);

}  // namespace veltrana::settings_ui
