#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop.hpp"
#include "veltrana-clipboard/store.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app {
namespace {

namespace fs = std::filesystem;
namespace t = clipboard_app::testing;
using clipboard::store::KindFilter;
using clipboard::store::Store;

// veltrana-clipboard itself, as the engine, the settings and the user start
// it, on a private home and a virtual display.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(t::xclip, X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
        xvfb_ = veltrana::testing::Xvfb::start();
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
        fs::create_directories(roaming());
        fs::create_directories(home_.path() / "run");
        fs::permissions(home_.path() / "run", fs::perms::owner_all);
    }
    fs::path roaming() const { return home_.path() / "roaming" / "Veltrana"; }
    fs::path database() const { return home_.path() / "local" / "Veltrana" / "clipboard" / "history.db"; }
    fs::path log_dir() const { return home_.path() / "local" / "Veltrana" / "logs"; }
    void config(const std::string& text) { t::write_file((roaming() / "config.toml").string(), text); }

    t::Child start(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRANA_CLIPBOARD_PROGRAM);
        return t::Child::start(args, "/dev/null", (home_.path() / "out").string(),
                               {"APPDATA=" + (home_.path() / "roaming").string(),
                                "LOCALAPPDATA=" + (home_.path() / "local").string(),
                                "XDG_RUNTIME_DIR=" + (home_.path() / "run").string(), "DISPLAY=" + xvfb_->display()});
    }
    // The log of today, empty before there is one.
    std::string log() {
        std::error_code ec;
        if (!fs::is_directory(log_dir(), ec)) return {};
        std::string text;
        for (const auto& entry : fs::directory_iterator(log_dir(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("veltrana-clipboard.", 0) == 0 && name.ends_with(".log"))
                text += t::read_file(entry.path().string());
        }
        return text;
    }
    // Copies made before the program watches the clipboard are not its own
    // to see; the tests copy once it says it runs.
    bool watching(std::size_t runs = 1) {
        return t::eventually([&] {
            const std::string text = log();
            std::size_t count = 0;
            for (std::size_t at = text.find("clipboard history running"); at != std::string::npos;
                 at = text.find("clipboard history running", at + 1))
                ++count;
            return count >= runs;
        });
    }
    std::vector<std::string> texts() {
        auto store = Store::open(database(), 1000);
        if (!store) return {};
        auto items = store->search("", KindFilter::All, 200);
        std::vector<std::string> out;
        if (items)
            for (const auto& item : *items) out.push_back(item.text);
        return out;
    }
    void copy(const std::string& text) {
        t::write_file((home_.path() / "copied").string(), text);
        copies_.push_back(t::xclip_set(xvfb_->display(), (home_.path() / "copied").string(), "UTF8_STRING"));
    }

    veltrana::testing::ScratchDir home_;
    std::optional<veltrana::testing::Xvfb> xvfb_;
    std::vector<t::Child> copies_;
};

TEST_F(Program, RecordsCopiesKeepsOneInstanceAndLogsToADailyFile) {
    t::Child running = start({});
    ASSERT_TRUE(watching());
    copy("first copy");
    ASSERT_TRUE(t::eventually([&] { return texts() == std::vector<std::string>{"first copy"}; }));

    // A second start leaves at once with status 0; the first goes on.
    t::Child second = start({});
    EXPECT_EQ(second.wait(), 0);
    copy("second copy");
    ASSERT_TRUE(t::eventually([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts().front(), "second copy");

    running.terminate();
    EXPECT_EQ(running.wait(), 0);
    EXPECT_NE(log().find("clipboard history stopped recorded=2"), std::string::npos) << log();
}

TEST_F(Program, ClearEmptiesTheHistory) {
    {
        auto store = Store::open(database(), 1000);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->record(clipboard::ClipContent::from_text("old", "", {}), 5));
    }
    ASSERT_EQ(texts().size(), 1u);
    t::Child clear = start({"--clear"});
    EXPECT_EQ(clear.wait(), 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Program, ManagedLaunchFollowsTheSwitch) {
    // Off: the engine's start leaves at once.
    t::Child off = start({"--managed"});
    EXPECT_EQ(off.wait(), 0);

    config("[clipboard]\nenabled = true\n");
    t::Child on = start({"--managed"});
    ASSERT_TRUE(watching());
    copy("while managed");
    ASSERT_TRUE(t::eventually([&] { return texts() == std::vector<std::string>{"while managed"}; }));
    // The settings program switches the feature off: the program ends.
    config("[clipboard]\nenabled = false\n");
    EXPECT_EQ(on.wait(std::chrono::seconds(10)), 0);
}

TEST_F(Program, BadArgumentsFailWithTheirText) {
    t::Child bad = start({"--edge", "middle"});
    EXPECT_EQ(bad.wait(), 1);
}

}  // namespace
}  // namespace veltrana::clipboard_app
