// The text system: family chains, font files loaded later, measuring with
// its cache, tracking, gamma tables and ellipsis.

#include "text/fonts_impl.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>

namespace tessaline {
namespace log = veltrana::base::log;

namespace {

// An empty list gives "[]", and the comma goes before each name but the first.
std::string debug_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += veltrana::base::text::debug_quote(names[i]);
    }
    return out + "]";
}

}  // namespace

// The outline is reset before the test, so one set earlier on this style is not carried over. A
// width that is zero, negative or NaN fails the comparison and gives no outline, even when enabled
// is true.
TextStyle TextStyle::with_outline(bool enabled, float width, Color color) const {
    TextStyle out = *this;
    out.outline = TextOutline{};
    if (enabled && width > 0) out.outline = TextOutline{true, width, color};
    return out;
}

// The engine is built from the library member, not from lib, which has been moved from by then.
// This relies on library being declared before engine in Impl, since members are initialised in
// declaration order.
Fonts::Impl::Impl(FontLibrary lib) : library(std::move(lib)), engine(library.db, library.locale) {}

// style.family is an index into chain_families. An index past the end, or an entry that resolved
// to no name, leaves the family at the default of Attrs. Style numbers other than 1 and 2 mean
// normal.
text::detail::Attrs Fonts::Impl::attrs_of(const TextStyle& style) const {
    text::detail::Attrs a;
    if (style.family < chain_families.size() && chain_families[style.family]) a.family = *chain_families[style.family];
    a.weight = style.weight;
    a.style = style.style == 1 ? FontStyle::Italic : style.style == 2 ? FontStyle::Oblique : FontStyle::Normal;
    return a;
}

// The empty answer is stored too, so a face without a tracking table, or one that cannot be
// opened, is looked up only once. The reference stays valid as more faces are added, because
// std::map does not move its elements.
const std::optional<TrackingTable>& Fonts::Impl::tracking_table(FaceId face) {
    if (auto it = tracking_tables.find(face); it != tracking_tables.end()) return it->second;
    std::optional<TrackingTable> table;
    const FaceInfo* info = library.db.face(face);
    if (info != nullptr) {
        if (auto* open = engine.open(face)) table = fonts::read_tracking_table(open->file.bytes(), info->index);
    }
    return tracking_tables.emplace(face, std::move(table)).first->second;
}

float Fonts::Impl::tracking(FaceId face, const TextStyle& style) {
    if (style.wrap) return 0;
    const auto& table = tracking_table(face);
    return table ? table->pixels(style.point_size, style.size) : 0.0f;
}

// Maps 8-bit coverage through a power curve: with g = 2, coverage 128 becomes 255 * (128/255)^2 =
// 64.25, stored as 64, while 0 and 255 stay put. The key is the float's bits, so even a NaN finds
// its own entry again instead of missing on each call.
const std::array<std::uint8_t, 256>& Fonts::Impl::gamma(float g) {
    std::uint32_t key = std::bit_cast<std::uint32_t>(g);
    if (auto it = gamma_tables.find(key); it != gamma_tables.end()) return it->second;
    std::array<std::uint8_t, 256> table{};
    // A gamma that is not a positive finite number leaves coverage as it is.
    double e = std::isfinite(g) && g > 0 ? g : 1.0;
    for (int i = 0; i < 256; ++i) {
        double v = std::round(std::pow(i / 255.0, e) * 255.0);
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return gamma_tables.emplace(key, table).first->second;
}

Fonts::Fonts(FontLibrary library) : impl_(std::make_unique<Impl>(std::move(library))) {
    refresh_database(impl_->synthetic_faces, impl_->library.db);
    impl_->engine.database_changed();
}

// Defined here rather than in the public header because destroying or moving the owned pointer
// needs the complete Impl.
Fonts::~Fonts() = default;
Fonts::Fonts(Fonts&&) noexcept = default;
Fonts& Fonts::operator=(Fonts&&) noexcept = default;

const FontDatabase& Fonts::database() const { return impl_->library.db; }
const std::string& Fonts::ui_family() const { return impl_->library.ui_family; }
std::size_t Fonts::measure_cache_len() const { return impl_->measure_cache.size(); }
std::uint64_t Fonts::shaped_count() const { return impl_->engine.shaped_count(); }
std::uint64_t Fonts::drawing_generation() const { return impl_->drawing_generation; }
const std::vector<std::optional<std::string>>& Fonts::chain_families() const { return impl_->chain_families; }
const std::array<std::uint8_t, 256>& Fonts::gamma_table(float g) { return impl_->gamma(g); }

// Returns the name as the database spells it, not as the caller did, from the first face that
// matches. Only ASCII letters are compared without regard to case.
std::optional<std::string> Fonts::find_family(std::string_view name) const {
    for (const auto& face : impl_->library.db.faces()) {
        for (const auto& f : face.families) {
            if (veltrana::base::text::eq_ignore_ascii_case(f.name, name)) return f.name;
        }
    }
    return std::nullopt;
}

bool Fonts::has_family(std::string_view name) const { return find_family(name).has_value(); }

// Resolves each list of candidates to its first installed family, and pushes one slot per list
// even when nothing is found, so that the index in TextStyle::family keeps its meaning. Passing
// the table already in use costs nothing, while a null table empties the chains each time.
void Fonts::set_family_chain(std::shared_ptr<const FamilyTable> table) {
    if (table != nullptr && table == impl_->current_table) return;
    std::vector<std::optional<std::string>> resolved;
    if (table != nullptr) {
        for (const auto& list : table->entries()) {
            std::optional<std::string> name;
            bool ended = false;
            for (const auto& candidate : list) {
                // "system" ends the search with no name, so candidates after it are never looked
                // at and attrs_of falls back to the default family. It also counts as a deliberate
                // end, which keeps the message below for lists that simply ran out.
                if (veltrana::base::text::eq_ignore_ascii_case(candidate, "system")) {
                    ended = true;
                    break;
                }
                if (auto found = find_family(candidate)) {
                    name = std::move(found);
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                VLOG_DEBUG("tessaline::text", "回退链里的字体都没装，用界面字体", log::field("chain", debug_list(list)));
            }
            resolved.push_back(std::move(name));
        }
    }
    impl_->chain_families = std::move(resolved);
    impl_->current_table = std::move(table);
    // The measurement key holds only the family index, whose meaning may just have changed, so old
    // sizes cannot be kept.
    impl_->measure_cache.clear();
    ++impl_->drawing_generation;
}

void Fonts::load_font_files(const std::vector<std::string>& paths) {
    std::size_t loaded = 0;
    for (const auto& path : paths) {
        // The path is recorded before loading is tried, so a file that fails is neither retried
        // nor warned about again, and a path repeated in the list is loaded once.
        if (!impl_->loaded_files.insert(path).second) continue;
        if (!fonts::has_outlines(path)) {
            VLOG_WARN("tessaline::text", "字体文件不存在、读不进来或没有能画的轮廓，跳过", log::field("path", path));
            continue;
        }
        auto result = impl_->library.db.load_font_file(path);
        if (!result) {
            VLOG_WARN("tessaline::text", "字体文件读不进来", log::field("path", path), log::field("error", result.error()));
            continue;
        }
        VLOG_DEBUG("tessaline::text", "加载字体文件", log::field("path", path));
        ++loaded;
    }
    // Nothing new in the database means that the caches and the drawing generation still hold.
    if (loaded == 0) return;
    refresh_database(impl_->synthetic_faces, impl_->library.db);
    impl_->engine.database_changed();
    // Forgetting the table lets the next set_family_chain call with the same pointer get past its
    // early return and find families that these files brought. Until that call, chain_families
    // keeps the names resolved earlier.
    impl_->current_table.reset();
    impl_->measure_cache.clear();
    ++impl_->drawing_generation;
}

// The glyph cache key has no optical size in it, so a change has to empty that cache. The
// comparison must run before the engine takes the new value, or no change would ever be seen.
void Fonts::set_optical_size(std::optional<float> value) {
    // Glyph images of variable fonts depend on the axis; keep none drawn at
    // the old value.
    if (value != impl_->engine.optical_size()) {
        impl_->glyph_cache.clear();
        ++impl_->drawing_generation;
    }
    impl_->engine.set_optical_size(value);
    impl_->measure_cache.clear();
}

// Sizes are cached under the exact bits of the float inputs, and an absent wrap width is distinct
// from a width of 0. What the key leaves out, such as the family chain, the font database and the
// optical size, must clear measure_cache when it changes.
TextSize Fonts::measure(std::string_view text, const TextStyle& style, std::optional<float> wrap) {
    MeasureKey key;
    key.text = std::string(text);
    if (wrap) key.wrap_width = std::bit_cast<std::uint32_t>(*wrap);
    key.size = std::bit_cast<std::uint32_t>(style.size);
    key.point_size = std::bit_cast<std::uint32_t>(style.point_size);
    key.line_height = std::bit_cast<std::uint32_t>(style.line_height);
    key.weight = style.weight;
    key.family = style.family;
    key.style = style.style;
    key.wrap = style.wrap;
    if (auto it = impl_->measure_cache.find(key); it != impl_->measure_cache.end()) return it->second;

    auto lines = impl_->engine.layout(text, impl_->attrs_of(style), style.size, style.line_height, wrap);
    TextSize size;
    if (lines.empty()) {
        // Text that lays out to no lines still takes up one line height.
        size = TextSize{0, style.line_height, 0};
    } else if (style.wrap) {
        for (const auto& line : lines) size.width = std::max(size.width, line.width);
        // Wrapped text is as wide as its widest line and as tall as all of them: three lines at a
        // line height of 20 give 60. No tracking is added, in step with tracking(), which returns
        // 0 for wrapped styles.
        size.height = style.line_height * static_cast<float>(lines.size());
        size.baseline = std::round(lines.front().baseline);
    } else {
        for (const auto& line : lines) {
            float w = line.width;
            // Tracking is looked up per glyph because fallback can mix faces in one line. It is
            // added after the last glyph as well.
            for (const auto& g : line.glyphs) w += impl_->tracking(g.face, style);
            size.width = std::max(size.width, w);
        }
        size.height = style.line_height;
        size.baseline = std::round(lines.front().baseline);
    }
    if (impl_->measure_cache.size() >= measure_cache_cap) impl_->measure_cache.clear();
    impl_->measure_cache.emplace(std::move(key), size);
    return size;
}

// Gives each family, style and stretch a face at every hundred from 100 to 900 by pushing copies
// of the nearest real face under the missing weight. The ids of the copies are kept in aliases so
// that the next call can take them out again.
void Fonts::refresh_database(std::vector<FaceId>& aliases, FontDatabase& db) {
    // Old copies go first, otherwise they would count as real weights. A copy standing in at 600
    // would then keep a real 700 loaded later from being chosen for 600.
    for (FaceId id : aliases) db.remove_face(id);
    aliases.clear();
    // Groups by (first family name, style, stretch), each listing its faces
    // in database order.
    std::map<std::tuple<std::string, std::uint8_t, std::uint16_t>, std::vector<std::pair<std::uint16_t, FaceId>>> groups;
    for (const auto& face : db.faces()) {
        if (face.families.empty()) continue;
        groups[{face.families.front().name, static_cast<std::uint8_t>(face.style), face.stretch}].push_back(
            {face.weight, face.id});
    }
    for (const auto& [key, members] : groups) {
        std::set<std::uint16_t> weights;
        for (const auto& m : members) weights.insert(m.first);
        for (std::uint16_t target = 100; target <= 900; target += 100) {
            if (weights.contains(target)) continue;
            std::optional<std::uint16_t> below, above, above_to_500, above_500;
            for (std::uint16_t w : weights) {
                if (w < target) below = w;  // ascending: ends at the largest
                if (w > target && !above) above = w;
                if (w > target && w <= 500 && !above_to_500) above_to_500 = w;
                if (w > 500 && !above_500) above_500 = w;
            }
            std::optional<std::uint16_t> chosen;
            // Light targets look down first, heavy ones look up first, and 400 to 500 try up to
            // 500, then down, then beyond 500. With real weights 400 and 700, targets 100 to 300
            // and 500 take 400, while 600, 800 and 900 take 700.
            if (target < 400) {
                chosen = below ? below : above;
            } else if (target > 500) {
                chosen = above ? above : below;
            } else {
                chosen = above_to_500 ? above_to_500 : below ? below : above_500;
            }
            if (!chosen) continue;
            // Only the first face of the chosen weight: the weight match
            // takes one face of a family, style and stretch, so further
            // copies could never be picked.
            for (const auto& [w, id] : members) {
                if (w != *chosen) continue;
                const FaceInfo* source = db.face(id);
                if (source == nullptr) break;
                // The face is copied before its weight is changed, so the real face keeps its own.
                FaceInfo copy = *source;
                copy.weight = target;
                aliases.push_back(db.push_face(std::move(copy)));
                break;
            }
        }
    }
}

namespace text {

TextSize layout_text(Fonts& fonts, std::string_view text, const TextStyle& style) { return fonts.measure(text, style); }

// Returns the text unchanged when it fits, with half a pixel of tolerance, and otherwise the
// longest prefix found by binary search that fits with "…" added. The search relies on width
// growing with the prefix. If even the bare "…" is too wide it is still returned, as cut(0) is
// never measured.
std::string ellipsize(Fonts& fonts, std::string_view text, const TextStyle& style, float max) {
    if (fonts.measure(text, style).width <= max + 0.5f) return std::string(text);
    std::vector<std::size_t> cuts;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        // Offsets where a character starts, without the first: "abcd" gives 1, 2, 3. So cut(2) is
        // "ab…", and no cut splits a UTF-8 sequence or keeps the whole text.
        if (!first) cuts.push_back(pos);
        first = false;
        // Advancing by at least one byte guarantees that the loop ends even if decoding reports
        // length 0.
        pos += std::max<std::size_t>(1, veltrana::base::text::decode_utf8(text, pos).length);
    }
    auto cut = [&](std::size_t k) { return std::string(text.substr(0, k == 0 ? 0 : cuts[k - 1])) + "…"; };
    std::size_t lo = 0, hi = cuts.size();
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress. With lo = 0 and hi = 1, rounding down would
        // test 0 forever.
        std::size_t mid = (lo + hi + 1) / 2;
        if (fonts.measure(cut(mid), style).width <= max + 0.5f) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return cut(lo);
}

}  // namespace text
}  // namespace tessaline
