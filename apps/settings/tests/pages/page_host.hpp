/*
 * Each frame runs the app's build function and sets the page's nodes in a column beside an empty
 * strip where the sidebar would be. A click goes through the host to the widget, and its message
 * comes back to update(), which adds the recorded line to said. Nothing is applied to the page's
 * state. A fixture has to set build, and height if it needs another, before the first frame().
 */
#pragma once
// A page built into a headless window the size of the settings window's
// content area, with messages that record what a click asked for.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "recording_messages.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::testing {

namespace ui = tessaline::ui;
using tessaline::NodeId;
using tessaline::Result;

using PageBuilder = std::function<Result<std::vector<NodeId>>(ui::FrameScene&, const Look&, const Messages&)>;

class PageApp : public tessaline::host::Application {
public:
    // Must be set before a frame is built: calling an empty std::function throws.
    PageBuilder build;
    bool dark = false;
    RecordingMessages messages;
    // Grows through the whole test and is not cleared between frames, so expected lists start from
    // the first click.
    std::vector<std::string> said;

    Result<NodeId> view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) override {
        const Look look = Look::make(dark, scale);
        auto children = build(f, look, messages);
        if (!children) return veltrana::base::err(children.error());
        namespace layout = tessaline::layout;
        // At the fixture's 1640 px and scale 2 the column is 1640 - 576 + 128 = 1192 px wide. With
        // the root's left padding of 448 it fills the window exactly.
        layout::Style column;
        column.flex_direction = layout::FlexDirection::Column;
        column.gap = {12 * scale, 12 * scale};
        // The page column of the settings window: its width less the sidebar.
        column.size.width = layout::Dimension::length(static_cast<float>(width) - 288 * scale + 64 * scale);
        column.padding = {32 * scale, 32 * scale, 24 * scale, 24 * scale};
        auto page = f.scene.add_node(column, tessaline::Content::none(), *children);
        if (!page) return page;
        layout::Style root;
        root.size = {layout::Dimension::length(static_cast<float>(width)),
                     layout::Dimension::length(static_cast<float>(height))};
        root.padding.left = 224 * scale;
        tessaline::BoxContent bg;
        bg.fill.value = tessaline::Fill::Solid{look.palette.page};
        auto r = f.scene.add_node(root, tessaline::Content::box(bg), {*page});
        if (!r) return r;
        // Overlays are attached to the finished root, and a failure here fails the frame.
        if (auto attached = f.attach_overlays(*r); !attached) return veltrana::base::err(attached.error());
        return r;
    }
    bool update(const ui::Message& message) override {
        if (const Said* s = message.get<Said>()) said.push_back(s->line);
        return true;
    }
};

struct PageTest : ::testing::Test {
    // Owned by the host; kept here to reach its fields. It must come before host, as members are
    // initialised in the order they are declared.
    PageApp* app = new PageApp;
    tessaline::host::Host host{std::unique_ptr<tessaline::host::Application>(app), [] {
                                   auto l = tessaline::FontLibrary::load("zh-CN");
                                   if (!l) throw std::runtime_error(l.error().describe());
                                   return std::move(*l);
                               }()};
    // Physical pixels, while frames are built at scale 2.
    std::uint32_t height = 1240;

    // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
    // failure recorded.
    void frame() { ASSERT_TRUE(host.build_frame(2, 1640, height, std::chrono::steady_clock::now()).ok()); }
    // For controls that must answer. Tests of disabled ones call host.click_element themselves and
    // drop the result. Build a frame first, so that the key is known.
    void click(ui::WidgetKey k) {
        auto done = host.click_element(k);
        ASSERT_TRUE(done.ok()) << tessaline::host::describe(done.error());
    }
    // Builds a frame after the key, so that a test sees its effect at once.
    void press(ui::KeyInput key) {
        host.handle_event(ui::input::KeyPressed{std::move(key)});
        frame();
    }
    static std::filesystem::path artefacts() {
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "artefacts" / "pages";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // Long after the last frame, so that every transition has ended.
    void shoot(const std::string& name) {
        auto shot = host.build_frame(2, 1640, height, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        ASSERT_TRUE(shot.ok());
        auto region = tessaline::host::Host::window_region(*shot);
        ASSERT_TRUE(region.ok());
        std::ofstream(artefacts() / name, std::ios::binary) << tessaline::image::encode_png(*region);
    }
};

}  // namespace veltrana::settings::view::testing
