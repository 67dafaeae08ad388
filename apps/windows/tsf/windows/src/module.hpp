#pragma once
// Process-wide state of the DLL: its own module handle and the count of live
// objects that keeps COM from unloading it.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace veltrana::tsf::win {

HINSTANCE module_handle();
void set_module_handle(HINSTANCE instance);

void add_live_object();
void release_live_object();
std::int64_t live_objects();

// The DLL's full path, or empty when it cannot be read whole.
std::wstring module_path();

}  // namespace veltrana::tsf::win
