#pragma once
// The text input processor object that the class factory creates.

#include <windows.h>
#include <objbase.h>

namespace veltrana::tsf::win {

// A new object with one reference held by the caller, or null when out of
// memory. It counts as a live object of the DLL until its last release.
IUnknown* create_text_service();

}  // namespace veltrana::tsf::win
