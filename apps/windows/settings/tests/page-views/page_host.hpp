#pragma once
// One page of the legacy settings window in a headless toolkit host over a
// Rig's state: built as the window builds it, clicked by element key, and
// shot to a PNG next to the test program for a person to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../state/fixture.hpp"
#include "panel/blocks.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-settings-ui/parts/look.hpp"

namespace veltrana::panel::testing {

using PageFn = std::function<Node(Ctx&, const Settings&)>;

class PageApp : public tessaline::host::Application {
public:
    PageFn page;
    Settings* state = nullptr;
    std::vector<SettingsMessage> sent;

    tessaline::Result<NodeId> view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) override {
        const auto look = settings_ui::Look::make(false, scale);
        Ctx c{f, look};
        auto body = page(c, *state);
        if (!body) return body;
        namespace layout = tessaline::layout;
        layout::Style root;
        root.size = {layout::Dimension::length(static_cast<float>(width)),
                     layout::Dimension::length(static_cast<float>(height))};
        // The content area right of the navigation: the page grows along the row.
        root.flex_direction = layout::FlexDirection::Row;
        tessaline::BoxContent bg;
        bg.fill.value = tessaline::Fill::Solid{look.palette.page};
        auto r = f.scene.add_node(root, tessaline::Content::box(bg), {*body});
        if (!r) return r;
        if (auto attached = f.attach_overlays(*r); !attached) return veltrana::base::err(attached.error());
        return r;
    }
    bool update(const ui::Message& message) override {
        if (const auto* m = message.get<SettingsMessage>()) sent.push_back(*m);
        if (const auto* n = message.get<FieldCommit>(); n && n->message) sent.push_back(*n->message);
        return true;
    }
};

struct PageView {
    PageApp* app = new PageApp;
    tessaline::host::Host host{std::unique_ptr<tessaline::host::Application>(app), [] {
                                   auto l = tessaline::FontLibrary::load("zh-CN");
                                   if (!l) throw std::runtime_error(l.error().describe());
                                   return std::move(*l);
                               }()};
    std::uint32_t width = 1100, height = 1400;

    PageView(PageFn page, Settings& state) {
        app->page = std::move(page);
        app->state = &state;
    }
    void frame() { ASSERT_TRUE(host.build_frame(1, width, height, std::chrono::steady_clock::now()).ok()); }
    // The messages one click on the element sends.
    std::vector<SettingsMessage> click(ui::WidgetKey k) {
        app->sent.clear();
        auto done = host.click_element(k);
        EXPECT_TRUE(done.ok()) << tessaline::host::describe(done.error());
        return app->sent;
    }
    static std::filesystem::path artefacts() {
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "artefacts" / "page-views";
        std::filesystem::create_directories(dir);
        return dir;
    }
    void shoot(const std::string& name) {
        auto shot = host.build_frame(1, width, height, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        ASSERT_TRUE(shot.ok());
        auto region = tessaline::host::Host::window_region(*shot);
        ASSERT_TRUE(region.ok());
        std::ofstream(artefacts() / name, std::ios::binary) << tessaline::image::encode_png(*region);
    }
};

}  // namespace veltrana::panel::testing
