#include "module.hpp"

namespace veltrana::tsf::win {
namespace {

std::atomic<HINSTANCE> module{nullptr};
std::atomic<std::int64_t> live{0};

}  // namespace

HINSTANCE module_handle() { return module.load(); }
void set_module_handle(HINSTANCE instance) { module.store(instance); }
void add_live_object() { ++live; }
void release_live_object() { --live; }
std::int64_t live_objects() { return live.load(); }

std::wstring module_path() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module_handle(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

}  // namespace veltrana::tsf::win
