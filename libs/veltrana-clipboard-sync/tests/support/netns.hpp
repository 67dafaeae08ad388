#pragma once
// Network namespaces that a test makes for itself: a switch namespace with a
// bridge, and hosts joined to it by veth pairs, with addresses of a /24 that
// exists only inside them. Nothing is added to the machine's own network,
// and everything is deleted again when the object goes, also after a failure.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "veltrana-clipboard-sync/service.hpp"
#include "veltrana-testing/process.hpp"

namespace sync_test {

inline constexpr const char* ip_tool = "/usr/sbin/ip";
inline constexpr const char* nft_tool = "/usr/sbin/nft";

// Runs a tool; its output when it fails.
inline bool run_tool(std::vector<std::string> args, std::string* output = nullptr) {
    auto out = veltrana::testing::run_program(args, {.with_errors = true, .no_input = true});
    if (output) *output = out.text;
    return out.status == 0;
}

// Namespaces left by a run that was killed before it could delete them:
// named after a process that is gone.
inline void delete_orphaned_namespaces() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
        const std::string ns = entry.path().filename().string();
        const auto dash = ns.find('-');
        if (!ns.starts_with("vts") || dash == std::string::npos || dash == 3) continue;
        const std::string pid = ns.substr(3, dash - 3);
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::filesystem::exists("/proc/" + pid, ec)) continue;
        run_tool({ip_tool, "netns", "del", ns});
    }
}

class Lan {
public:
    // Hosts get 10.253.<subnet>.1, .2, ...
    explicit Lan(int hosts, int subnet = 77) : prefix_("vts" + std::to_string(::getpid()) + "-"), subnet_(subnet) {
        if (::access(ip_tool, X_OK) != 0) {
            why_ = "ip is not installed";
            return;
        }
        delete_orphaned_namespaces();
        const std::string sw = name("sw");
        if (!add_ns(sw) || !exec(sw, {ip_tool, "link", "add", "br0", "type", "bridge", "mcast_snooping", "0"}) ||
            !exec(sw, {ip_tool, "link", "set", "br0", "up"})) {
            return;
        }
        for (int i = 1; i <= hosts; ++i) {
            const std::string host = name("h" + std::to_string(i));
            const std::string inner = "v" + std::to_string(i) + "h";
            const std::string outer = "v" + std::to_string(i) + "s";
            if (!add_ns(host) ||
                !exec(sw, {ip_tool, "link", "add", outer, "type", "veth", "peer", "name", inner, "netns", host}) ||
                !exec(sw, {ip_tool, "link", "set", outer, "master", "br0"}) ||
                !exec(sw, {ip_tool, "link", "set", outer, "up"}) ||
                !exec(host, {ip_tool, "addr", "add", address_text(i) + "/24", "dev", inner}) ||
                !exec(host, {ip_tool, "link", "set", inner, "up"}) ||
                !exec(host, {ip_tool, "link", "set", "lo", "up"})) {
                return;
            }
            hosts_.push_back(host);
        }
        ready_ = true;
    }
    ~Lan() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) run_tool({ip_tool, "netns", "del", *it});
    }
    Lan(const Lan&) = delete;
    Lan& operator=(const Lan&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    std::string address_text(int host) const { return "10.253." + std::to_string(subnet_) + "." + std::to_string(host); }
    veltrana::clipboard_sync::SocketAddress address(int host, std::uint16_t port = 0) const {
        return veltrana::clipboard_sync::SocketAddress::v4(10, 253, static_cast<std::uint8_t>(subnet_),
                                                           static_cast<std::uint8_t>(host), port);
    }
    // The host's own interfaces, for the scan and discovery of a service in it.
    veltrana::clipboard_sync::InterfaceSource interfaces(int host) const {
        auto a = address(host);
        return [a, host] {
            return std::vector<veltrana::clipboard_sync::InterfaceAddress>{{"v" + std::to_string(host) + "h", a}};
        };
    }

    // Runs `body` on a thread that has entered the host's namespace; the
    // threads it starts stay in it. False when the namespace cannot be entered.
    [[nodiscard]] bool in_host(int host, const std::function<void()>& body) const {
        const std::string path = "/run/netns/" + hosts_.at(static_cast<std::size_t>(host - 1));
        bool entered = false;
        std::thread t([&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
                if (fd >= 0) ::close(fd);
                return;
            }
            ::close(fd);
            entered = true;
            body();
        });
        t.join();
        return entered;
    }

    // Drops every packet the host receives, or lets them through again.
    bool cut(int host, bool on) const {
        const std::string& ns = hosts_.at(static_cast<std::size_t>(host - 1));
        if (on) {
            return exec(ns, {nft_tool, "add", "table", "inet", "vtcut"}) &&
                   exec(ns, {nft_tool, "add", "chain", "inet", "vtcut", "in",
                             "{ type filter hook input priority 0 ; policy drop ; }"});
        }
        return exec(ns, {nft_tool, "delete", "table", "inet", "vtcut"});
    }

private:
    std::string name(const std::string& what) const { return prefix_ + what; }
    bool add_ns(const std::string& ns) {
        std::string out;
        if (!run_tool({ip_tool, "netns", "add", ns}, &out)) {
            why_ = "cannot make a network namespace: " + out;
            return false;
        }
        made_.push_back(ns);
        return true;
    }
    bool exec(const std::string& ns, std::vector<std::string> args) const {
        std::vector<std::string> full{ip_tool, "netns", "exec", ns};
        full.insert(full.end(), args.begin(), args.end());
        std::string out;
        if (run_tool(full, &out)) return true;
        why_ = "setting up " + ns + " failed: " + out;
        return false;
    }

    std::string prefix_;
    int subnet_;
    std::vector<std::string> made_;
    std::vector<std::string> hosts_;
    bool ready_ = false;
    mutable std::string why_;
};

}  // namespace sync_test
