#include "clipboard_app/system/paste.hpp"

#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_clipboard::paste"

namespace veltrana::clipboard_app::system {

namespace log = base::log;

bool write_item(const ItemContent& item, PasteSeams& seams) {
    OwnWrites::Hold hold(seams.own);
    const bool written = seams.clipboard.write(item);
    // The change the write caused reaches the listener within this wait.
    seams.sleep(OwnWrites::linger);
    return written;
}

bool focus_window(WindowId window, PasteSeams& seams) {
    for (int attempt = 0; attempt < seams.timing.focus_attempts; ++attempt) {
        if (attempt > 0) seams.sleep(seams.timing.between_attempts);
        if (window != 0 && seams.focus.focus(window)) return true;
    }
    VLOG_WARN(LOG_TARGET, "cannot bring the previous window to the foreground");
    return false;
}

PasteOutcome paste(const ItemContent& item, WindowId target, PasteSeams& seams) {
    if (!write_item(item, seams)) {
        VLOG_WARN(LOG_TARGET, "paste abandoned, the clipboard write failed");
        return PasteOutcome::WriteFailed;
    }
    seams.sleep(seams.timing.before_focus);
    if (!focus_window(target, seams)) return PasteOutcome::FocusFailed;
    seams.sleep(seams.timing.before_keys);
    const bool shift = seams.focus.is_terminal(target);
    const int sent = seams.keys.send_paste(shift);
    if (sent != KeyInjector::events(shift)) {
        VLOG_WARN(LOG_TARGET, "simulated paste was blocked", log::field("sent", sent));
        return PasteOutcome::KeysBlocked;
    }
    return PasteOutcome::Pasted;
}

bool copy_and_refocus(const ItemContent& item, WindowId target, PasteSeams& seams) {
    const bool written = write_item(item, seams);
    seams.sleep(seams.timing.before_focus);
    focus_window(target, seams);
    return written;
}

void refocus(WindowId target, PasteSeams& seams) {
    seams.sleep(seams.timing.before_focus);
    focus_window(target, seams);
}

}  // namespace veltrana::clipboard_app::system
