// The display on an X server. Each window is an override-redirect window
// (no window manager frames, moves or focuses it) with a 32-bit ARGB visual
// and its own colormap, so the picture's alpha reaches a compositor. Without
// a compositor the server still draws it: translucent pixels then show
// over black, not over what lies below.
//
// Pictures go through MIT-SHM where the server offers it: each window keeps
// a shared segment of its picture's size, written only once the server has
// finished reading the last put of it. A server that refuses the segment
// (a remote one) gets the pictures through the connection.
//
// A lost connection never ends the process: Xlib's fatal I/O handler is
// replaced by one that marks the display dead, after which the windows show
// nothing and the engine goes on serving keys.

#include "ui/display/appearance.hpp"
#include "ui/display/display.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/screen/x11_screen.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace veltrana::server::ui::display {

#define LOG_TARGET "ui::display"

namespace log = base::log;

namespace {

// The error of a request made while it was trapped (see trap_errors), on
// the thread that made it.
thread_local int trapped_error = 0;
// Set only around the attach in shared_picture; the handler then keeps the error code for it
// instead of logging.
thread_local bool trapping = false;

// Requests are sent without waiting, so an error arrives here during some later Xlib call that
// reads from the server. Xlib's default handler would end the process; the value returned here is
// ignored.
int on_x_error(::Display*, XErrorEvent* error) {
    if (trapping) {
        trapped_error = error->error_code;
        return 0;
    }
    // A request on a window that is gone and the like: logged, never fatal.
    VLOG_DEBUG(LOG_TARGET, "X request failed", log::field("code", static_cast<std::int64_t>(error->error_code)),
               log::field("request", static_cast<std::int64_t>(error->request_code)));
    return 0;
}

// After this returns, Xlib calls the connection's exit handler, whose default ends the process.
// The X11Display constructor puts on_io_exit there instead.
int on_io_error(::Display*) { return 0; }

// Both handlers belong to the process rather than to one connection, so a single installation
// serves each display opened.
void install_error_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_io_error);
    });
}

// A window's picture in memory shared with the server.
struct SharedPicture {
    // The image keeps a pointer to this segment, so the struct must not move in memory. XWindow
    // therefore holds it through a unique_ptr, and moving the XWindow into the map leaves it in
    // place.
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    // A put the server may not have read yet: the segment is not written
    // until it has.
    bool in_flight = false;
};

// What is remembered of one window between calls. The size and position are those last sent to the
// server, and the drawing code takes the picture's size from here.
struct XWindow {
    ::Window id = 0;
    WindowKind kind = WindowKind::Candidates;
    GC gc = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Point at;
    // Set by present and cleared by hide. While it is false, expose events are ignored and the
    // next present maps the window again.
    bool mapped = false;
    // The picture shown, as the server takes it: an uncovered part is put
    // again from here, since the server keeps no copy of a covered window.
    std::vector<std::uint8_t> bytes;
    // Instead of `bytes` where the server shares memory.
    std::unique_ptr<SharedPicture> shared;
    // The input shape last set: a window shown on every key sets the same
    // one each time, and the server need not hear it again.
    std::optional<ScreenRect> input_area;
};

// Callers name windows by handle while X events name them by X id, so windows_ and by_xid_ must
// gain and lose entries together. There is no lock: one thread is expected to make the calls, and
// only the AppearanceWatcher has state that another thread writes. Once lost_ is set, the methods
// stop sending requests.
class X11Display final : public Display {
public:
    X11Display(::Display* display, XVisualInfo visual, X11Options options) : display_(display), visual_(visual) {
        root_ = DefaultRootWindow(display_);
        // Xlib keeps the raw `this`; the destructor closes the connection, so the pointer does not
        // outlive the object.
        XSetIOErrorExitHandler(display_, &X11Display::on_io_exit, this);
        // A window whose visual differs from the root's needs a colormap made for that visual, or
        // the server refuses to create it.
        colormap_ = XCreateColormap(display_, root_, visual_.visual, AllocNone);
        int error_base = 0;
        randr_ = XRRQueryExtension(display_, &randr_event_base_, &error_base) != 0;
        if (randr_) XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
        // Tells of changes to the root's properties, from which translate learns of a new work
        // area or new X resources.
        XSelectInput(display_, root_, PropertyChangeMask);
        workarea_atom_ = XInternAtom(display_, "_NET_WORKAREA", False);
        int shape_event = 0, shape_error = 0, shape_major = 0, shape_minor = 0;
        // Input shapes came with version 1.1.
        shape_ = XShapeQueryExtension(display_, &shape_event, &shape_error) != 0 &&
                 XShapeQueryVersion(display_, &shape_major, &shape_minor) != 0 &&
                 (shape_major > 1 || (shape_major == 1 && shape_minor >= 1));
        // The extension being present does not prove that the server can reach this machine's
        // memory. That shows only at the first attach, in shared_picture.
        if (options.shared_memory && XShmQueryExtension(display_) != 0) {
            shm_ = true;
            // The server assigns extension event numbers at run time, so the number is worked out
            // from the base it reports.
            shm_completion_ = XShmGetEventBase(display_) + ShmCompletion;
        }
        refresh_monitors();
        refresh_dpi();
        // The starting value; afterwards only take_appearance_change alters it.
        dark_ = read_prefers_dark();
        watcher_ = AppearanceWatcher::start();
        // Requests wait in Xlib's buffer until flushed. Without this, the event selections above
        // could sit unsent while the caller waits on the descriptor.
        XFlush(display_);
    }

    ~X11Display() override {
        if (!lost_) {
            for (auto& [id, window] : windows_) {
                XFreeGC(display_, window.gc);
                XDestroyWindow(display_, window.id);
            }
            // The segments go after the windows that were drawn from them, and each release waits
            // for the server.
            for (auto& [id, window] : windows_) release_shared(window);
            XFreeColormap(display_, colormap_);
        }
        XCloseDisplay(display_);
    }

    // A lost connection gives -1, so the caller has no dead descriptor to poll.
    int connection_fd() const override { return lost_ ? -1 : ConnectionNumber(display_); }

    base::Result<WindowId, std::string> create_window(WindowKind kind, std::string_view title) override {
        if (lost_) return base::err(std::string("the X connection is lost"));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.colormap = colormap_;
        // Must be given: the default copies the parent's border, which fails with BadMatch when
        // the depths differ.
        attributes.border_pixel = 0;
        // Zero is fully transparent in a 32-bit visual, so parts not yet drawn show no colour of
        // their own.
        attributes.background_pixel = 0;
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
        // Key presses are selected for the editor alone, so KeyEvents come only from it.
        if (kind == WindowKind::Editor) attributes.event_mask |= KeyPressMask;
        // Replaces the whole mask: the key hint hears of uncovered parts and yields no pointer
        // events.
        if (kind == WindowKind::KeyHint) attributes.event_mask = ExposureMask;
        const unsigned long mask = CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel | CWEventMask;
        // X has no empty window: 1 x 1 until the first picture.
        const ::Window id = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, visual_.depth, InputOutput,
                                          visual_.visual, mask, &attributes);
        if (id == 0) return base::err(std::string("XCreateWindow failed"));
        const std::string name(title);
        Xutf8SetWMProperties(display_, id, name.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
        XWindow window;
        window.id = id;
        window.kind = kind;
        window.gc = XCreateGC(display_, id, 0, nullptr);
        // Handles count up and are not reused, so one kept after destroy_window finds nothing.
        const WindowId handle = next_id_++;
        windows_.emplace(handle, std::move(window));
        by_xid_.emplace(id, handle);
        XFlush(display_);
        return handle;
    }

    // An unknown handle is ignored. With a lost connection only this side's memory and records are
    // dropped, since the server frees a client's windows when its connection ends.
    void destroy_window(WindowId handle) override {
        auto found = windows_.find(handle);
        if (found == windows_.end()) return;
        if (!lost_) {
            XFreeGC(display_, found->second.gc);
            XDestroyWindow(display_, found->second.id);
            XFlush(display_);
        }
        release_shared(found->second);
        // Events already queued for this X id now find no handle, and translate drops them. The id
        // is read from the entry, so this comes before the entry is erased.
        by_xid_.erase(found->second.id);
        windows_.erase(found);
    }

    // Works in a fixed order: geometry, mapping, pixels, put. Each step relies on the one before,
    // as the pixel buffer is sized from the geometry just recorded and drawing needs a mapped
    // window.
    base::Result<void, std::string> present(WindowId handle, Point at, const tessaline::Pixmap& picture) override {
        if (lost_) return base::err(std::string("the X connection is lost"));
        auto found = windows_.find(handle);
        if (found == windows_.end()) return base::err(std::string("no such window"));
        XWindow& window = found->second;
        const std::uint32_t width = picture.width();
        const std::uint32_t height = picture.height();
        // Refused before any request goes out: X rejects a window of zero width or height.
        if (width == 0 || height == 0) return base::err(std::string("an empty picture"));
        // Repeated pictures at the same place and size send no geometry request. The first present
        // passes this test even at (0, 0), because a new window is recorded as 0 x 0.
        if (width != window.width || height != window.height || !(at == window.at)) {
            XMoveResizeWindow(display_, window.id, at.x, at.y, width, height);
            window.width = width;
            window.height = height;
            window.at = at;
        }
        // Mapped first: what is drawn into an unmapped window is lost.
        if (!window.mapped) {
            XMapRaised(display_, window.id);
            window.mapped = true;
            if (window.kind == WindowKind::Editor) {
                // No window manager hands focus to an override-redirect
                // window: the editor takes it once it is viewable.
                XSync(display_, False);
                // When the editor is unmapped, RevertToPointerRoot lets the focus follow the
                // pointer instead of leaving it nowhere.
                XSetInputFocus(display_, window.id, RevertToPointerRoot, CurrentTime);
            }
        } else {
            XRaiseWindow(display_, window.id);
        }
        // shared_picture may wait for the server here, so that the write does not tear a picture
        // it is still reading.
        if (SharedPicture* shared = shared_picture(window)) {
            write_bgra_bytes(picture, reinterpret_cast<std::uint8_t*>(shared->image->data),
                             static_cast<std::size_t>(shared->image->bytes_per_line));
            window.bytes.clear();
        } else {
            window.bytes = to_bgra_bytes(picture);
        }
        if (!put(window, 0, 0, width, height)) return base::err(std::string("XCreateImage failed"));
        XFlush(display_);
        // The flush itself may discover the broken connection and set lost_ through on_io_exit, so
        // the check at the top is not enough.
        if (lost_) return base::err(std::string("the X connection is lost"));
        return {};
    }

    void set_input_area(WindowId handle, const ScreenRect& area) override {
        auto found = windows_.find(handle);
        if (found == windows_.end() || lost_ || !shape_) return;
        // An unset area compares unequal to any rectangle, so the first call goes through.
        if (found->second.input_area == area) return;
        found->second.input_area = area;
        // XRectangle has 16-bit fields, so values are clamped before the casts: a width of 70000
        // becomes 65535 instead of wrapping to 4464. An area from (10, 10) to (210, 60) gives x
        // 10, y 10, width 200, height 50.
        XRectangle rect{static_cast<short>(std::clamp(area.left, 0, SHRT_MAX)),
                        static_cast<short>(std::clamp(area.top, 0, SHRT_MAX)),
                        static_cast<unsigned short>(std::clamp(area.right - area.left, 0, USHRT_MAX)),
                        static_cast<unsigned short>(std::clamp(area.bottom - area.top, 0, USHRT_MAX))};
        // ShapeInput limits where the pointer is taken and leaves the drawing alone. ShapeSet
        // replaces the former shape instead of adding to it.
        XShapeCombineRectangles(display_, found->second.id, ShapeInput, 0, 0, &rect, 1, ShapeSet, Unsorted);
        XFlush(display_);
    }

    // Keeps the window, its picture and its records; only the mapping goes. Showing it again takes
    // another present.
    void hide(WindowId handle) override {
        auto found = windows_.find(handle);
        if (found == windows_.end() || !found->second.mapped || lost_) return;
        XUnmapWindow(display_, found->second.id);
        found->second.mapped = false;
        XFlush(display_);
    }

    ScreenRect work_area(Point at) const override {
        return platform::screen::work_area_at(monitors_, workarea_, at.x, at.y, ScreenRect{0, 0, INT32_MAX, INT32_MAX});
    }

    std::uint32_t dpi() const override { return dpi_; }

    Point pointer_position() const override {
        if (lost_) return {};
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // Zero means the pointer is on another screen of the server, where root coordinates would
        // mean nothing. The window-relative pair is asked for only because the call demands it.
        if (XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask) == 0) return {};
        return {x, y};
    }
    bool prefers_dark() const override { return dark_; }

    std::vector<Event> take_events() override {
        std::vector<Event> events;
        // XPending flushes the output and reads what has arrived without blocking, so XNextEvent
        // has an event ready and does not wait. It also counts events that an earlier XSync pulled
        // into Xlib's queue. lost_ is tested on each pass because reading may find the connection
        // broken.
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // Adds at most one event to the list; exposes, completions and root changes are dealt
            // with inside and add none.
            translate(event, events);
        }
        return events;
    }

    void grab_pointer(WindowId handle) override {
        auto found = windows_.find(handle);
        if (found == windows_.end() || lost_) return;
        // With owner_events False, events are reported to this window even over another of ours.
        // Coordinates stay relative to it, so a drag 10 pixels past its left edge gives x = -10.
        XGrabPointer(display_, found->second.id, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XFlush(display_);
    }

    void release_pointer() override {
        if (lost_) return;
        XUngrabPointer(display_, CurrentTime);
        XFlush(display_);
    }

    bool alive() const override { return !lost_; }
    bool shares_memory() const override { return shm_; }
    int appearance_fd() const override { return watcher_ ? watcher_->fd() : -1; }
    bool take_appearance_change() override {
        if (!watcher_) return false;
        const std::optional<bool> dark = watcher_->take_change();
        // A change that ends where it began is no change: dark to light and back to dark between
        // two calls yields dark again, and the windows need no redraw.
        if (!dark || *dark == dark_) return false;
        dark_ = *dark;
        return true;
    }

private:
    // The window's shared segment for a picture of its present size, ready
    // to be written; null where the server shares no memory.
    SharedPicture* shared_picture(XWindow& window) {
        if (!shm_ || lost_) return nullptr;
        // Only an exact match is reused, because the image's own width and height fix its row
        // length and the segment's size.
        if (window.shared && (static_cast<std::uint32_t>(window.shared->image->width) != window.width ||
                              static_cast<std::uint32_t>(window.shared->image->height) != window.height)) {
            release_shared(window);
        }
        if (window.shared) {
            // The last put is read once the server has answered a request
            // made after it.
            if (window.shared->in_flight) XSync(display_, False);
            window.shared->in_flight = false;
            return window.shared.get();
        }
        auto shared = std::make_unique<SharedPicture>();
        // Made without data: Xlib fills in the layout first, and the memory is attached once its
        // size is known.
        shared->image = XShmCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth), ZPixmap,
                                        nullptr, &shared->segment, window.width, window.height);
        if (shared->image == nullptr) return nullptr;
        // The row length comes from the image, since Xlib chooses it to suit the server. At 32
        // bits a pixel, a 200 x 50 picture takes 800 x 50 = 40000 bytes.
        const std::size_t size =
            static_cast<std::size_t>(shared->image->bytes_per_line) * static_cast<std::size_t>(shared->image->height);
        // IPC_PRIVATE makes a new segment on each call, and 0600 limits it to this user.
        shared->segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shared->segment.shmid < 0) {
            XDestroyImage(shared->image);
            return nullptr;
        }
        void* address = shmat(shared->segment.shmid, nullptr, 0);
        // shmat reports failure as -1, not null. The segment exists by now and would outlive the
        // process, so it is removed here.
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(shared->image);
            return nullptr;
        }
        // Both need the address: the image for drawing on this side, the segment for detaching
        // later.
        shared->segment.shmaddr = shared->image->data = static_cast<char*>(address);
        shared->segment.readOnly = False;
        trapping = true;
        trapped_error = 0;
        bool attached = XShmAttach(display_, &shared->segment) != 0;
        // XShmAttach returns before the server has tried it. The round trip brings a refusal back
        // while the trap is still set; later it would only be logged and the segment taken as
        // usable.
        if (attached) XSync(display_, False);
        trapping = false;
        // Gone once both sides have let go of it, whatever happens now.
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        if (!attached || trapped_error != 0) {
            shmdt(shared->segment.shmaddr);
            shared->image->data = nullptr;
            XDestroyImage(shared->image);
            VLOG_INFO(LOG_TARGET, "X 服务器不共享内存，窗口图像改经连接传送",
                      log::field("error", static_cast<std::int64_t>(trapped_error)));
            // Turned off for the whole display, so later calls return at once without making a
            // segment or waiting on an attach.
            shm_ = false;
            return nullptr;
        }
        // Handed to the window only after the attach has succeeded; the failures above leave
        // window.shared empty.
        window.shared = std::move(shared);
        return window.shared.get();
    }

    // Does nothing for a window without a segment, so callers need not check.
    void release_shared(XWindow& window) {
        if (!window.shared) return;
        if (!lost_) {
            XShmDetach(display_, &window.shared->segment);
            // The server lets go of the segment before this side does.
            XSync(display_, False);
        }
        // The segment was marked for removal right after the attach, so the last detach frees its
        // memory.
        shmdt(window.shared->segment.shmaddr);
        // Cleared before the image is destroyed, as the memory it pointed to is no longer mapped.
        window.shared->image->data = nullptr;
        XDestroyImage(window.shared->image);
        window.shared.reset();
    }

    // Puts the part (x, y, w, h) of the window's picture; false when no
    // image could be made of it.
    bool put(XWindow& window, int x, int y, unsigned w, unsigned h) {
        if (window.shared) {
            // Source and destination offsets are equal because picture and window share their
            // origin. The final True asks for a completion event, which translate uses to clear
            // in_flight.
            XShmPutImage(display_, window.id, window.gc, window.shared->image, x, y, x, y, w, h, True);
            window.shared->in_flight = true;
            return true;
        }
        // Xlib trusts the size it is given, so a buffer of another length would be read past its
        // end. For 200 x 50 it must hold exactly 40000 bytes.
        if (window.bytes.size() != std::size_t{window.width} * window.height * 4) return false;
        XImage* image = XCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(window.bytes.data()), window.width, window.height, 32,
                                     static_cast<int>(window.width * 4));
        if (image == nullptr) return false;
        // XCreateImage assumes the server's byte order, but these bytes are blue first whatever
        // the server. Stating it lets Xlib swap them where the two differ.
        image->byte_order = LSBFirst;
        XPutImage(display_, window.id, window.gc, image, x, y, x, y, w, h);
        image->data = nullptr;  // the bytes are the window's
        XDestroyImage(image);
        return true;
    }

    // Answers an expose from the kept picture, without asking the caller to draw again. Windows
    // that are gone or hidden are skipped.
    void repaint(const XExposeEvent& expose) {
        auto handle = by_xid_.find(expose.window);
        if (handle == by_xid_.end()) return;
        auto found = windows_.find(handle->second);
        if (found == windows_.end() || !found->second.mapped) return;
        XWindow& window = found->second;
        // Only what lies inside the picture: the window may have been
        // resized since the server queued the event.
        const int x = std::clamp(expose.x, 0, static_cast<int>(window.width));
        const int y = std::clamp(expose.y, 0, static_cast<int>(window.height));
        // Starting the range at x keeps the width from going negative. In a window 200 wide, an
        // expose at x = 150 of width 100 ends at 200, so 50 columns are put.
        const int right = std::clamp(expose.x + expose.width, x, static_cast<int>(window.width));
        const int bottom = std::clamp(expose.y + expose.height, y, static_cast<int>(window.height));
        // Nothing is left when the exposed part lies wholly outside the present size.
        if (right <= x || bottom <= y) return;
        if (put(window, x, y, static_cast<unsigned>(right - x), static_cast<unsigned>(bottom - y))) XFlush(display_);
    }

    // Xlib calls this from within whichever call met the failure, and that call then returns to
    // its caller. Methods therefore look at lost_ again after talking to the server. The test
    // keeps the message to one per display.
    static void on_io_exit(::Display*, void* self) {
        auto* display = static_cast<X11Display*>(self);
        if (!display->lost_) VLOG_ERROR(LOG_TARGET, "与 X 服务器的连接断了，之后不再显示窗口");
        display->lost_ = true;
    }

    void translate(const XEvent& event, std::vector<Event>& out) {
        // Extension event numbers are known only at run time and cannot be case labels, so they
        // are tested ahead of the switch.
        if (randr_ && event.type == randr_event_base_ + RRScreenChangeNotify) {
            // Updates the screen size Xlib itself remembers, which DisplayWidth reads in
            // refresh_dpi.
            XRRUpdateConfiguration(const_cast<XEvent*>(&event));
            refresh_monitors();
            return;
        }
        if (shm_completion_ != 0 && event.type == shm_completion_) {
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
            // The window may have been destroyed, or its segment released, while the event was
            // under way; both are looked up anew.
            if (auto handle = by_xid_.find(done.drawable); handle != by_xid_.end()) {
                if (auto found = windows_.find(handle->second); found != windows_.end() && found->second.shared) {
                    found->second.shared->in_flight = false;
                }
            }
            return;
        }
        if (event.type == PropertyNotify && event.xproperty.window == root_) {
            if (event.xproperty.atom == workarea_atom_) refresh_monitors();
            if (event.xproperty.atom == XA_RESOURCE_MANAGER) refresh_dpi();
            return;
        }
        // None for an X id no longer on record, which happens when events were queued before the
        // window was destroyed.
        auto own = [&](::Window id) -> std::optional<WindowId> {
            auto found = by_xid_.find(id);
            if (found == by_xid_.end()) return std::nullopt;
            return found->second;
        };
        switch (event.type) {
            case Expose: repaint(event.xexpose); return;
            case ButtonPress:
            case ButtonRelease: {
                const auto window = own(event.xbutton.window);
                if (!window) return;
                const unsigned button = event.xbutton.button;
                // The core protocol reports the wheel as presses and releases of buttons 4 and 5.
                // Only the press counts, so one notch gives one event of 120 or -120 and not two.
                if (button == Button4 || button == Button5) {
                    if (event.type == ButtonPress) {
                        out.push_back(WheelEvent{*window, button == Button4 ? 120 : -120,
                                                 {event.xbutton.x, event.xbutton.y}});
                    }
                    return;
                }
                // Higher numbers, such as a sideways wheel or side buttons, have no value in
                // PointerEvent::Button.
                if (button < Button1 || button > Button3) return;
                PointerEvent pointer;
                pointer.kind = event.type == ButtonPress ? PointerEvent::Kind::Press : PointerEvent::Kind::Release;
                pointer.window = *window;
                // X numbers left, middle and right 1, 2 and 3, the same values as the enum.
                pointer.button = static_cast<PointerEvent::Button>(button);
                pointer.at = {event.xbutton.x, event.xbutton.y};
                pointer.screen = {event.xbutton.x_root, event.xbutton.y_root};
                pointer.shift = (event.xbutton.state & ShiftMask) != 0;
                pointer.time = static_cast<std::uint32_t>(event.xbutton.time);
                out.push_back(pointer);
                return;
            }
            case MotionNotify: {
                const auto window = own(event.xmotion.window);
                if (!window) return;
                PointerEvent pointer;
                pointer.kind = PointerEvent::Kind::Motion;
                pointer.window = *window;
                pointer.at = {event.xmotion.x, event.xmotion.y};
                pointer.screen = {event.xmotion.x_root, event.xmotion.y_root};
                pointer.shift = (event.xmotion.state & ShiftMask) != 0;
                pointer.time = static_cast<std::uint32_t>(event.xmotion.time);
                out.push_back(pointer);
                return;
            }
            case LeaveNotify: {
                const auto window = own(event.xcrossing.window);
                if (!window) return;
                PointerEvent pointer;
                // Only the kind and window are filled in; the position, time and Shift keep their
                // defaults and say nothing about the pointer.
                pointer.kind = PointerEvent::Kind::Leave;
                pointer.window = *window;
                out.push_back(pointer);
                return;
            }
            case KeyPress: {
                const auto window = own(event.xkey.window);
                if (!window) return;
                char buffer[32];
                KeySym keysym = 0;
                // Copied because XLookupString takes a pointer to a non-const event.
                XKeyEvent key = event.xkey;
                const int length = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
                KeyEvent out_key;
                out_key.window = *window;
                out_key.keysym = static_cast<std::uint32_t>(keysym);
                // XLookupString speaks Latin-1.
                for (int i = 0; i < length; ++i) {
                    const auto byte = static_cast<unsigned char>(buffer[i]);
                    // Control characters are not text: Return (0x0D) or Ctrl+A (0x01) leaves
                    // `text` empty and is told by its keysym.
                    if (byte < 0x20 || byte == 0x7F) continue;
                    if (byte < 0x80) {
                        out_key.text += static_cast<char>(byte);
                    } else {
                        // Latin-1 codes equal the first 256 Unicode code points, so two UTF-8
                        // bytes suffice: 0xE9 (é) becomes C3 A9.
                        out_key.text += static_cast<char>(0xC0 | (byte >> 6));
                        out_key.text += static_cast<char>(0x80 | (byte & 0x3F));
                    }
                }
                out_key.control = (event.xkey.state & ControlMask) != 0;
                out_key.shift = (event.xkey.state & ShiftMask) != 0;
                out.push_back(std::move(out_key));
                return;
            }
            default: return;
        }
    }

    // Kept in members so that work_area answers without asking the server. Run at the start and
    // again when the screens or the root's work area change.
    void refresh_monitors() {
        monitors_ = platform::screen::x11::monitors(display_);
        workarea_ = platform::screen::x11::desktop_work_area(display_);
    }

    // Run again when the root's resource property changes, so a new DPI setting is picked up while
    // running.
    void refresh_dpi() {
        const std::string resources = platform::screen::x11::resources(display_);
        const int screen = DefaultScreen(display_);
        dpi_ = dpi_from(resources, DisplayWidth(display_, screen), DisplayWidthMM(display_, screen));
    }

    ::Display* display_;
    XVisualInfo visual_;
    ::Window root_ = 0;
    Colormap colormap_ = 0;
    bool randr_ = false;
    int randr_event_base_ = 0;
    bool shm_ = false;
    // Zero means no shared memory was offered, and translate then skips the completion test.
    int shm_completion_ = 0;
    bool shape_ = false;
    Atom workarea_atom_ = 0;
    std::vector<ScreenRect> monitors_;
    std::optional<ScreenRect> workarea_;
    std::uint32_t dpi_ = 96;
    bool dark_ = false;
    // Set only by on_io_exit and not cleared again: a lost display stays lost.
    bool lost_ = false;
    WindowId next_id_ = 1;
    std::map<WindowId, XWindow> windows_;
    std::map<::Window, WindowId> by_xid_;
    // Null when the watcher could not start; appearance_fd is then -1 and dark_ keeps the value
    // read at the start.
    std::unique_ptr<AppearanceWatcher> watcher_;
};

}  // namespace

base::Result<std::unique_ptr<Display>, std::string> open_x11_display(X11Options options) {
    const char* name = std::getenv("DISPLAY");
    // Checked here so that an unset or empty name gets its own message instead of a failed
    // connection.
    if (name == nullptr || *name == '\0') return base::err(std::string("DISPLAY is not set"));
    // In place before connecting, so that no request runs under Xlib's default handlers.
    install_error_handlers();
    ::Display* display = XOpenDisplay(name);
    if (display == nullptr) return base::err(std::string("cannot open the display ") + name);
    XVisualInfo visual{};
    // Alpha can only travel in a 32-bit visual, so there is no fallback to the default one. No
    // X11Display owns the connection yet, so it is closed by hand; from the construction below on,
    // the destructor does it.
    if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &visual) == 0) {
        XCloseDisplay(display);
        return base::err(std::string("the display offers no 32-bit TrueColor visual"));
    }
    return std::unique_ptr<Display>(std::make_unique<X11Display>(display, visual, options));
}

}  // namespace veltrana::server::ui::display
