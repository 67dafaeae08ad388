#include "tessaline/image/svg.hpp"

#include <librsvg/rsvg.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "canvas/raster.hpp"
#include "veltrana-base/system/shared_library.hpp"

namespace tessaline {

namespace {

// The SVG parser's functions. It is loaded with the first document, not
// linked: it brings Pango, GdkPixbuf and libxml2 with it, which a process
// that never shows an icon (the engine without a display) would otherwise
// map, relocate and keep resident from its start.
struct Rsvg {
    decltype(&rsvg_handle_new_from_stream_sync) new_from_stream_sync = nullptr;
    decltype(&rsvg_handle_set_dpi) set_dpi = nullptr;
    decltype(&rsvg_handle_set_stylesheet) set_stylesheet = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) get_intrinsic_size_in_pixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) get_intrinsic_dimensions = nullptr;
    decltype(&rsvg_handle_render_document) render_document = nullptr;
};

using LoadedRsvg = veltrana::base::system::BoundLibrary<Rsvg>;

const LoadedRsvg& rsvg_library() {
    static const LoadedRsvg loaded = veltrana::base::system::bind_library<Rsvg>(
        "librsvg-2.so.2", "the SVG library",
        [](const veltrana::base::system::SharedLibrary& library, Rsvg& r, std::string& missing) {
            r.new_from_stream_sync =
                library.function<decltype(r.new_from_stream_sync)>("rsvg_handle_new_from_stream_sync", missing);
            r.set_dpi = library.function<decltype(r.set_dpi)>("rsvg_handle_set_dpi", missing);
            r.set_stylesheet = library.function<decltype(r.set_stylesheet)>("rsvg_handle_set_stylesheet", missing);
            r.get_intrinsic_size_in_pixels = library.function<decltype(r.get_intrinsic_size_in_pixels)>(
                "rsvg_handle_get_intrinsic_size_in_pixels", missing);
            r.get_intrinsic_dimensions = library.function<decltype(r.get_intrinsic_dimensions)>(
                "rsvg_handle_get_intrinsic_dimensions", missing);
            r.render_document = library.function<decltype(r.render_document)>("rsvg_handle_render_document", missing);
        });
    return loaded;
}

struct Entry {
    std::uint32_t width;
    std::uint32_t height;
    SharedPixmap bitmap;
};
}  // namespace

struct SvgImage::Impl {
    RsvgHandle* handle = nullptr;
    Size size;
    mutable std::mutex lock;
    mutable std::deque<Entry> cache;

    ~Impl() {
        if (handle) g_object_unref(handle);
    }
};

SvgImage::SvgImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SvgImage::~SvgImage() = default;

namespace {

// The document's size in user units: its width and height when they are
// absolute lengths, else its viewBox, else the parser's default canvas of
// 100 x 100.
Size document_size(const Rsvg& api, RsvgHandle* handle) {
    double w = 0, h = 0;
    if (api.get_intrinsic_size_in_pixels(handle, &w, &h)) return {float(w), float(h)};
    gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewbox;
    api.get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_viewbox, &viewbox);
    if (has_viewbox) return {float(viewbox.width), float(viewbox.height)};
    return {100, 100};
}

}  // namespace

veltrana::base::Result<std::shared_ptr<SvgImage>, SvgError> SvgImage::parse(std::string_view bytes) {
    // No base URI is set: the parser then refuses every reference that is
    // not a data: URL, so a theme's document cannot read the user's files
    // or reach the network.
    const LoadedRsvg& loaded = rsvg_library();
    if (!loaded.api) return veltrana::base::err(SvgError{loaded.failure});
    const Rsvg& api = *loaded.api;
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GError* error = nullptr;
    RsvgHandle* handle = api.new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    if (!handle) {
        SvgError e{error ? error->message : "the SVG document could not be read"};
        if (error) g_error_free(error);
        return veltrana::base::err(std::move(e));
    }
    api.set_dpi(handle, 96);
    // Documents get no fonts: text would draw with whatever fonts the
    // machine has, so an icon would differ from one system to the next. A
    // user stylesheet's !important outranks anything the document says.
    static constexpr std::string_view no_text = "text { display: none !important; }";
    if (!api.set_stylesheet(handle, reinterpret_cast<const guint8*>(no_text.data()), no_text.size(), nullptr)) {
        g_object_unref(handle);
        return veltrana::base::err(SvgError{"the SVG document could not be prepared"});
    }
    auto impl = std::make_unique<Impl>();
    impl->handle = handle;
    impl->size = document_size(api, handle);
    if (!(impl->size.width > 0) || !(impl->size.height > 0) || !std::isfinite(impl->size.width) ||
        !std::isfinite(impl->size.height))
        return veltrana::base::err(SvgError{"the SVG document has no usable size"});
    return std::shared_ptr<SvgImage>(new SvgImage(std::move(impl)));
}

Size SvgImage::size() const { return impl_->size; }

std::size_t SvgImage::cached_sizes() const {
    std::lock_guard guard(impl_->lock);
    return impl_->cache.size();
}

SharedPixmap SvgImage::rasterize(std::uint32_t width, std::uint32_t height) const {
    std::lock_guard guard(impl_->lock);
    for (const Entry& e : impl_->cache)
        if (e.width == width && e.height == height) return e.bitmap;
    auto pixmap = Pixmap::create(width, height);
    if (!pixmap) return nullptr;
    {
        auto surface = canvas::raster::surface_over(*pixmap);
        canvas::raster::Context cr(cairo_create(surface.get()));
        // The document's whole canvas stretched to the bitmap, both axes apart.
        cairo_scale(cr.get(), width / double(impl_->size.width), height / double(impl_->size.height));
        RsvgRectangle viewport{0, 0, impl_->size.width, impl_->size.height};
        GError* error = nullptr;
        gboolean drawn = rsvg_library().api->render_document(impl_->handle, cr.get(), &viewport, &error);
        if (error) g_error_free(error);
        cairo_surface_flush(surface.get());
        if (!drawn) return nullptr;
    }
    auto bitmap = std::make_shared<const Pixmap>(std::move(*pixmap));
    if (impl_->cache.size() >= cache_capacity) impl_->cache.pop_front();
    impl_->cache.push_back({width, height, bitmap});
    return bitmap;
}

}  // namespace tessaline
