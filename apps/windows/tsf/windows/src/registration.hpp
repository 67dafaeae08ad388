#pragma once
// Self-registration: the COM class under HKEY_CLASSES_ROOT, the input
// profile with its categories, and the icon file beside the DLL.

#include <windows.h>

#include <string>

namespace veltrana::tsf::win {

// S_OK, or the HRESULT of the first failing step; a registration that fails
// part-way is removed again, so no half-registered service is left behind.
HRESULT register_server();

// Every step is tried; S_OK, or the HRESULT of the first step that failed.
// What is already absent is not a failure.
HRESULT unregister_server();

// "veltrana.ico" in the folder of the DLL at dll_path.
std::wstring icon_path(const std::wstring& dll_path);

}  // namespace veltrana::tsf::win
