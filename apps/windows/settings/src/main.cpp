// veltrana-settings-legacy [--png OUT]: the older settings window; with
// --png each of its pages drawn headless into the folder OUT.

#include <cstdio>
#include <string_view>

#include "panel/shell.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--png") {
        auto written = veltrana::panel::write_page_pngs(argv[2]);
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
        return 0;
    }
    return veltrana::panel::run_legacy_settings();
}
