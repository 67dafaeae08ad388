#pragma once
// The mode button on the language bar: the framework's button object over
// the text service's portable button, which decides its text, tooltip,
// icon and clicks.

#include <windows.h>
#include <msctf.h>

#include <memory>

#include "host/host.hpp"
#include "tsf_interfaces.hpp"

namespace veltrana::tsf::win {

// A new button (one reference held by the caller) for `item`, or null when
// out of memory.
ITfLangBarItemButton* create_lang_bar_button(std::shared_ptr<host::LangBarItem> item);

// Lets go of the button's item: the language bar may keep the button after
// the text service left the thread, and then it answers from nothing of the
// service's. Its sink is dropped too.
void detach_lang_bar_button(ITfLangBarItemButton* button);

// The icon of a glyph kind (0 中, 1 英, 2 V, 3 A) at the system's DPI: white
// on a dark taskbar, black on a light one.
HRESULT mode_icon(int kind, HICON* out);

}  // namespace veltrana::tsf::win
