#include "veltrana-base/log/secrets.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace veltrana::base::log {
namespace {

// Every line is masked on whatever thread writes it while the loader may add
// a key, hence the reader-writer lock; `any` spares the lock in the usual
// case of no secrets.
struct Secrets {
    std::shared_mutex mutex;
    std::vector<std::string> list;
    std::atomic<bool> any{false};
};

Secrets& secrets() {
    // Never destroyed: threads may still log while the process exits.
    static Secrets* s = new Secrets();
    return *s;
}

}  // namespace

void add_secret(std::string_view secret) {
    if (secret.empty()) return;
    Secrets& s = secrets();
    std::unique_lock lock(s.mutex);
    if (std::find(s.list.begin(), s.list.end(), secret) != s.list.end()) return;
    s.list.emplace_back(secret);
    s.any.store(true, std::memory_order_release);
}

void remove_secret(std::string_view secret) {
    Secrets& s = secrets();
    std::unique_lock lock(s.mutex);
    std::erase(s.list, secret);
    s.any.store(!s.list.empty(), std::memory_order_release);
}

void clear_secrets() {
    Secrets& s = secrets();
    std::unique_lock lock(s.mutex);
    s.list.clear();
    s.any.store(false, std::memory_order_release);
}

bool redact_in_place(std::string& text) {
    Secrets& s = secrets();
    if (!s.any.load(std::memory_order_acquire)) return false;
    std::shared_lock lock(s.mutex);
    bool replaced = false;
    for (const std::string& secret : s.list) {
        // Searching on after the mask, so a mask that contains the secret
        // cannot be masked again.
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
            text.replace(at, secret.size(), secret_mask);
            at += secret_mask.size();
            replaced = true;
        }
    }
    return replaced;
}

std::string redact(std::string_view text) {
    std::string out(text);
    redact_in_place(out);
    return out;
}

}  // namespace veltrana::base::log
