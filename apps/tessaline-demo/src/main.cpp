// tessaline-demo [--png FOLDER] [--report FOLDER]: the widget page in a
// window (reporting what it shows into a folder), or written as
// FOLDER/01.png without a display.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "page.hpp"
#include "tessaline/host/host.hpp"

int main(int argc, char** argv) {
    using namespace tessaline;
    std::string png, report;
    // Stopping one short of argc keeps argv[i + 1] a real argument: a final --png with no folder
    // after it is ignored. If an option is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0) png = argv[i + 1];
        if (std::strcmp(argv[i], "--report") == 0) report = argv[i + 1];
    }
    // A --png folder takes precedence: the picture is written and the program ends without opening
    // a window, whatever --report says.
    if (!png.empty()) {
        auto library = FontLibrary::load("zh-CN");
        if (!library) {
            std::fprintf(stderr, "%s\n", library.error().describe().c_str());
            return 1;
        }
        host::Host h(std::make_unique<demo::DemoApp>(), std::move(*library));
        std::filesystem::create_directories(png);
        host::ShotCounter counter{0, png};
        if (auto shot = h.screenshot_region(counter, "控件页"); !shot) {
            std::fprintf(stderr, "%s\n", host::describe(shot.error()).c_str());
            return 1;
        }
        return 0;
    }
    auto app = std::make_unique<demo::DemoApp>();
    // Has to happen before the move below, after which app is empty. With no --report folder,
    // report_dir is left alone and view writes no report.
    if (!report.empty()) app->report_dir = report;
    auto done = host::run(std::move(app), host::WindowOptions::make("Tessaline 控件", 820, 620));
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().describe().c_str());
        return 1;
    }
    return 0;
}
