#pragma once
// The jobs that put a chosen item back: write it to the clipboard (marked as
// the program's own write), give the focus back to the window that had it
// and type the paste keys. A paste whose write failed types nothing: the
// keys would paste whatever the clipboard held before.

#include <chrono>
#include <functional>

#include "clipboard_app/system/clipboard_port.hpp"
#include "clipboard_app/system/own_writes.hpp"

namespace veltrana::clipboard_app::system {

struct PasteTiming {
    std::chrono::milliseconds before_focus{80};
    std::chrono::milliseconds before_keys{40};
    std::chrono::milliseconds between_attempts{20};
    int focus_attempts = 25;
};

struct PasteSeams {
    ClipboardWriter& clipboard;
    WindowFocus& focus;
    KeyInjector& keys;
    OwnWrites& own;
    std::function<void(std::chrono::milliseconds)> sleep;
    PasteTiming timing{};
};

enum class PasteOutcome { Pasted, WriteFailed, FocusFailed, KeysBlocked };

// The write, held as the program's own for its length and OwnWrites::linger
// after it; true when the clipboard took the item.
bool write_item(const ItemContent& item, PasteSeams& seams);
// Up to timing.focus_attempts tries; false (and a warning) when none worked.
bool focus_window(WindowId window, PasteSeams& seams);

PasteOutcome paste(const ItemContent& item, WindowId target, PasteSeams& seams);
// The item on the clipboard and the focus back, nothing typed.
bool copy_and_refocus(const ItemContent& item, WindowId target, PasteSeams& seams);
void refocus(WindowId target, PasteSeams& seams);

}  // namespace veltrana::clipboard_app::system
