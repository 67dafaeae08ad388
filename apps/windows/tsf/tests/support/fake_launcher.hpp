#pragma once
// The system's side of a launch, in memory: each check answers what the
// test set, and every call is recorded in order.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launch/launch.hpp"

namespace veltrana::tsf::testing {

struct FakeLauncher final : launch::Launcher {
    bool ordinary = true;
    bool installer = false;
    std::optional<std::filesystem::path> path = std::filesystem::path("/opt/veltrana/veltrana-server");
    bool guard_free = true;
    int start_result = 0;
    std::vector<std::string> calls;

    bool ordinary_host() override {
        calls.emplace_back("host");
        return ordinary;
    }
    bool installer_running() override {
        calls.emplace_back("installer");
        return installer;
    }
    std::optional<std::filesystem::path> server_path() override {
        calls.emplace_back("path");
        return path;
    }
    std::unique_ptr<launch::LaunchGuard> lock_launch() override {
        calls.emplace_back("guard");
        return guard_free ? std::make_unique<launch::LaunchGuard>() : nullptr;
    }
    int start(const std::filesystem::path& started) override {
        calls.emplace_back("start " + started.string());
        return start_result;
    }
};

}  // namespace veltrana::tsf::testing
