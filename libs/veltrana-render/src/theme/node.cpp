/*
 * Reads layout nodes, and the animation, transition and table records attached to them, from a
 * parsed JSON tree. read_node_at does the central work in three passes: it takes the members
 * common to all nodes, then hands the leftovers first to read_kind, which picks a reader by the
 * "type" member, and then to read_box for the layout members. Frames come back to read_node_at
 * through read_child for their children, so the reading is recursive and a depth guard limits it.
 * The leftovers are pointers into the node being read, so that tree must outlive the call. A
 * member that none of the passes knows is ignored, not reported.
 */
#include "veltrana-render/theme/node.hpp"

#include "theme/read_support.hpp"

#include <fmt/format.h>

namespace veltrana::render::theme {
namespace {

using namespace detail;
using Members = std::span<const json::Member* const>;

// The index in this table selects the reader in read_kind, and kind_tag also accepts it as a
// number in the theme. Reordering the names therefore changes what existing numeric tags mean.
constexpr std::string_view kind_names[] = {"frame", "text", "icon", "preedit", "annotation", "use", "repeat"};
// read_action casts an index in this table directly to NodeAction, so the order here must match
// the enum.
constexpr std::string_view action_names[] = {"previous_page", "next_page"};
constexpr std::string_view direction_names[] = {"row", "column"};
constexpr std::string_view icon_names[] = {"cloud", "gear", "chevron-left", "chevron-right", "close"};
constexpr std::string_view align_names[] = {"start", "end", "center", "stretch"};
constexpr std::string_view position_names[] = {"absolute"};
constexpr std::string_view span_names[] = {"row"};
constexpr std::string_view tone_names[] = {"gloss", "fresh", "faint", "pos", "separator", "code"};


// Reads the members of a kind (or of the box) that name one of `fields`:
// each is handed to `read_field` with its index, a field met twice is a
// duplicate, every other member is left alone. Gives which fields were met.
template <std::size_t N, class F>
Read<std::array<bool, N>> take_fields(Members members, const std::string_view (&fields)[N], F&& read_field) {
    // The index given to `read_field` is the position in `fields`, so the case numbers in the
    // callers depend on the order of their tables. The same member list can go to several calls,
    // because a member that matches nothing is simply passed over.
    std::array<bool, N> seen{};
    for (const json::Member* m : members) {
        for (std::size_t i = 0; i < N; ++i) {
            if (m->key != fields[i]) continue;
            // Checked before the value is read, so a repeated member is reported as a duplicate
            // even if its second value is malformed too.
            if (seen[i]) return base::err(duplicate(*m));
            seen[i] = true;
            if (Status st = read_field(i, m->value); !st) return base::err(std::move(st).error());
            break;
        }
    }
    return seen;
}

// "missing field `x`" for the first of `order` not met.
template <std::size_t N>
Status require(const Content& node, const std::array<bool, N>& seen, const std::string_view (&fields)[N],
               std::initializer_list<std::size_t> order) {
    // The order matters only for which name is reported when several fields are missing; the set
    // of required fields is the same either way.
    for (std::size_t f : order) {
        if (!seen[f]) return base::err(missing(node, fields[f]));
    }
    return {};
}

// Declared ahead because the reading is circular: read_frame needs read_child, which calls
// read_node_at, which reaches read_frame again through read_kind.
Read<NodeSpec> read_node_at(const Content& node, bool nested);

// Children are read with `nested` set, which lets read_action accept the object form of an action.
Read<NodeSpec> read_child(const Content& node) { return read_node_at(node, true); }

// A page action. A node nested in a frame also takes an empty object as the
// action's payload, as themes written for the buffered reading do.
Read<NodeAction> read_action(const Content& v, bool nested) {
    // For a nested node, `{"next_page": {}}` has one member with an empty object as its value, so
    // it matches index 1 and gives that action. Anything else, such as a second member or a
    // non-empty payload, falls through to word(), as does the object form on a root node.
    if (nested && v.is_object() && v.members().size() == 1) {
        const json::Member& m = v.members().front();
        if (m.value.is_object() && m.value.members().empty()) {
            for (std::size_t i = 0; i < std::size(action_names); ++i) {
                if (m.key == action_names[i]) return static_cast<NodeAction>(i);
            }
        }
    }
    return word<NodeAction>(v, action_names);
}

// No field is required, so `{"type": "frame"}` alone gives a frame with default values. That is
// why, unlike the other kind readers, this one does not take the node: it has no missing field to
// report.
Read<NodeKind> read_frame(Members members) {
    static constexpr std::string_view fields[] = {"direction", "fill", "border", "radius", "table", "children"};
    FrameNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(k.direction, word<Direction>(v, direction_names));
            case 1: return optional_into(k.fill, v, read_fill);
            case 2: return optional_into(k.border, v, read_border);
            case 3: return json::assign(k.radius, f32(v));
            case 4: return optional_into(k.table, v, read_table);
            default: return json::assign(k.children, list(v, read_child));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    return NodeKind{std::move(k)};
}

// Font and color are required, while bind and text are both optional. A node with neither, or with
// both, is accepted here, so code that uses a TextNode has to handle these cases.
Read<NodeKind> read_text(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"bind", "text", "font", "color", "diff", "stroke"};
    TextNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(k.bind, optional_string(v));
            case 1: return json::assign(k.text, optional_string(v));
            case 2: return json::assign(k.font, read_font_ref(v));
            case 3: return json::assign(k.color, read_color_spec(v));
            case 4: return optional_into(k.diff, v, read_color_spec);
            default: return optional_into(k.stroke, v, read_border);
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require(node, *seen, fields, {2, 3}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

Read<NodeKind> read_icon(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"icon", "color", "size"};
    IconNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(k.icon, word<IconName>(v, icon_names));
            case 1: return json::assign(k.color, read_color_spec(v));
            default: return json::assign(k.size, f32(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // The order is icon, size, color, which differs from the table. A node that lacks both size
    // and color is therefore reported as missing "size".
    if (Status st = require(node, *seen, fields, {0, 2, 1}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

// Everything except the stroke must be present: the font, the three colors and the caret.
Read<NodeKind> read_preedit(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"font", "typed", "rest", "struck", "caret", "stroke"};
    PreeditNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(k.font, read_font_ref(v));
            case 1: return json::assign(k.typed, read_color_spec(v));
            case 2: return json::assign(k.rest, read_color_spec(v));
            case 3: return json::assign(k.struck, read_color_spec(v));
            case 4: return json::assign(k.caret, read_caret(v));
            default: return optional_into(k.stroke, v, read_border);
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require(node, *seen, fields, {0, 1, 2, 3, 4}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

// Null becomes a wrong-type error naming the expected integer, and does not reach read_u64.
Read<std::uint64_t> senses(const Content& v) {
    if (v.is_null()) return base::err(wrong_type(v, serde::expected::u64));
    return json::read_u64(v);
}

Read<NodeKind> read_annotation(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"bind", "font",  "gloss",  "fresh", "faint",
                                                  "pos",  "separator", "tones", "senses", "stroke"};
    AnnotationNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(k.bind, string(v));
            case 1: return json::assign(k.font, read_font_ref(v));
            case 2: return json::assign(k.gloss, read_color_spec(v));
            case 3: return json::assign(k.fresh, read_color_spec(v));
            case 4: return json::assign(k.faint, read_color_spec(v));
            case 5: return optional_into(k.pos, v, read_color_spec);
            case 6: return optional_into(k.separator, v, read_color_spec);
            case 7:
                // Two levels of reading: the outer step handles an absent filter, the inner one
                // reads a list in which each entry must be one of tone_names. A single unknown
                // tone fails the list and with it the node.
                return optional_into(k.tones, v, [](const Content& l) {
                    return list(l, [](const Content& e) { return word<ToneFilter>(e, tone_names); });
                });
            case 8: return optional_into(k.senses, v, senses);
            default: return optional_into(k.stroke, v, read_border);
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Indices 5 to 9 (pos, separator, tones, senses, stroke) are left out because they are
    // optional.
    if (Status st = require(node, *seen, fields, {0, 1, 2, 3, 4}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

// Keeps just the component's name. Whether a component of that name exists is not checked here,
// because a node is read without access to the theme's component map.
Read<NodeKind> read_use(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"component"};
    UseNode k;
    auto seen = take_fields(members, fields, [&](std::size_t, const Content& v) -> Status {
        return json::assign(k.component, string(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require(node, *seen, fields, {0}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

Read<NodeKind> read_repeat(const Content& node, Members members) {
    static constexpr std::string_view fields[] = {"bind", "component"};
    RepeatNode k;
    auto seen = take_fields(members, fields, [&](std::size_t f, const Content& v) -> Status {
        // Both fields are plain strings, so the index only selects the destination: 0 is bind, 1
        // is component.
        return json::assign(f == 0 ? k.bind : k.component, string(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require(node, *seen, fields, {0, 1}); !st) return base::err(std::move(st).error());
    return NodeKind{std::move(k)};
}

// Accepts the kind by name or by position, so "text" and 1 both give 1. With seven names the valid
// numbers are 0 to 6, and 7 is refused with "variant index 0 <= i < 7". A tag that is neither a
// string nor an unsigned number is a wrong type.
Read<std::size_t> kind_tag(const Content& tag) {
    if (const std::string* s = tag.as_string()) {
        for (std::size_t i = 0; i < std::size(kind_names); ++i) {
            if (*s == kind_names[i]) return i;
        }
        return base::err(message_at(tag, serde::unknown_variant(*s, kind_names)));
    }
    if (const std::uint64_t* u = tag.as_unsigned()) {
        if (*u < std::size(kind_names)) return static_cast<std::size_t>(*u);
        return base::err(wrong_value(tag, fmt::format("variant index 0 <= i < {}", std::size(kind_names))));
    }
    return base::err(wrong_type(tag, json::expected::variant_identifier));
}

Read<NodeKind> read_kind(const Content& node, Members leftovers) {
    const json::Member* tag = nullptr;
    // The tag may stand anywhere among the members, and their meaning depends on it. So the others
    // are collected first and read only once the kind is known.
    std::vector<const json::Member*> rest;
    rest.reserve(leftovers.size());
    for (const json::Member* m : leftovers) {
        if (m->key != "type") {
            rest.push_back(m);
            continue;
        }
        if (tag) return base::err(duplicate(*m));
        tag = m;
    }
    if (!tag) return base::err(missing(node, "type"));
    auto index = kind_tag(tag->value);
    if (!index) return base::err(std::move(index).error());
    switch (*index) {
        case 0: return read_frame(rest);
        case 1: return read_text(node, rest);
        case 2: return read_icon(node, rest);
        case 3: return read_preedit(node, rest);
        case 4: return read_annotation(node, rest);
        case 5: return read_use(node, rest);
        // kind_tag returns only indices below the size of kind_names, so this branch is index 6,
        // repeat. A new kind needs its own case, or it would be read as a repeat.
        default: return read_repeat(node, rest);
    }
}

// Gets the same leftovers as read_kind, so "type" and the kind's own members are still in the
// list; take_fields skips them because they are not in this table. No box field is required, and a
// node without any gets a default BoxSpec.
Read<BoxSpec> read_box(Members leftovers) {
    static constexpr std::string_view fields[] = {"margin", "padding",    "gap",  "width",   "height",  "min_width",
                                                  "position", "inset", "align_self", "span", "opacity", "effects"};
    BoxSpec b;
    // For members that allow a single word, only their presence matters, so they become a bool.
    // `"position": "absolute"` sets position_absolute to true, null sets it to false, and a word
    // that unit_word refuses is an error rather than false.
    auto flag = [](bool& out, const Content& v, std::span<const std::string_view> names) -> Status {
        if (v.is_null()) {
            out = false;
            return {};
        }
        auto w = unit_word(v, names);
        if (!w) return base::err(std::move(w).error());
        out = true;
        return {};
    };
    auto seen = take_fields(leftovers, fields, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return optional_into(b.margin, v, read_edges);
            case 1: return optional_into(b.padding, v, read_edges);
            case 2: return json::assign(b.gap, optional_f32(v));
            case 3: return json::assign(b.width, optional_f32(v));
            case 4: return json::assign(b.height, optional_f32(v));
            case 5: return json::assign(b.min_width, optional_f32(v));
            case 6: return flag(b.position_absolute, v, position_names);
            case 7: return optional_into(b.inset, v, read_edges);
            case 8: return optional_into(b.align_self, v, [](const Content& c) { return word<AlignSelf>(c, align_names); });
            case 9: return flag(b.span_row, v, span_names);
            case 10: return json::assign(b.opacity, optional_f32(v));
            default:
                return optional_into(b.effects, v, [](const Content& c) { return read_effects(c, EffectTag::NameOrIndex); });
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    return b;
}

// The positions in these three tables are the case numbers used by read_transition, read_animation
// and read_keyframe further down, and those readers' `defaulted` arrays run parallel to them.
constexpr std::string_view transition_fields[] = {"duration", "easing"};
constexpr std::string_view animation_fields[] = {"duration", "loop", "easing", "keyframes"};
constexpr std::string_view keyframe_fields[] = {"at", "x", "y", "rotate", "scale", "opacity"};

Read<NodeSpec> read_node_at(const Content& node, bool nested) {
    if (!node.is_object()) return base::err(wrong_type(node, "struct NodeSpec"));
    // The guard is a local that lives until this call returns, so it still counts while the
    // children are being read below it. It has to be created before read_kind, where the recursion
    // happens; without the limit, deeply nested frames could exhaust the stack.
    DepthGuard depth;
    if (depth.exceeded()) return base::err(message_at(node, "recursion limit exceeded"));

    static constexpr std::string_view common[] = {"when", "id", "transition", "animation", "action"};
    NodeSpec out;
    bool seen[std::size(common)] = {};
    std::vector<const json::Member*> leftovers;
    for (const json::Member* m : sorted(node)) {
        // Looks the key up among the common members. Reaching the end of the table, f == 5, means
        // the key is not one of them, and the member is kept for the kind and box readers.
        std::size_t f = 0;
        while (f < std::size(common) && m->key != common[f]) ++f;
        if (f == std::size(common)) {
            leftovers.push_back(m);
            continue;
        }
        if (seen[f]) return base::err(duplicate(*m));
        seen[f] = true;
        const Content& v = m->value;
        Status st;
        switch (f) {
            case 0: st = json::assign(out.when, optional_string(v)); break;
            case 1: st = json::assign(out.id, optional_string(v)); break;
            case 2: st = optional_into(out.transition, v, read_transition); break;
            case 3: st = optional_into(out.animation, v, read_animation); break;
            default:
                // `nested` is captured so that the action reader knows whether this node sits
                // inside a frame.
                st = optional_into(out.action, v, [nested](const Content& c) { return read_action(c, nested); });
        }
        if (!st) return base::err(std::move(st).error());
    }
    // Runs after all common members were read, so an error in a transition, for example, is
    // reported before a missing "type". An error in the kind is in turn reported before one in the
    // box.
    auto kind = read_kind(node, leftovers);
    if (!kind) return base::err(std::move(kind).error());
    out.kind = std::move(*kind);
    auto box = read_box(leftovers);
    if (!box) return base::err(std::move(box).error());
    out.box = std::move(*box);
    return out;
}

}  // namespace

// Entry point for a root node, such as a window or a component body. A root takes its action only
// as word() reads it; the object form is accepted from its children onward.
Read<NodeSpec> read_node(const Content& node) { return read_node_at(node, false); }

// Null gives an empty optional, which is a success. A node that is present but malformed is still
// an error, so callers can tell the two apart.
Read<std::optional<NodeSpec>> read_optional_node(const Content& node) {
    if (node.is_null()) return std::optional<NodeSpec>();
    auto n = read_node(node);
    if (!n) return base::err(std::move(n).error());
    return std::optional<NodeSpec>(std::move(*n));
}

// Only the duration is required; without an easing, the default from TransitionSpec stays in
// place.
Read<TransitionSpec> read_transition(const Content& node) {
    static constexpr json::RecordShape shape{"TransitionSpec", transition_fields, 1};
    static constexpr bool defaulted[] = {false, true};
    TransitionSpec out;
    if (Status st = read_record(node, shape, defaulted, {0}, [&](std::size_t f, const Content& v) -> Status {
        if (f == 0) return json::assign(out.duration, f32(v));
        return json::assign(out.easing, read_easing(v));
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

Read<AnimationSpec> read_animation(const Content& node) {
    static constexpr json::RecordShape shape{"AnimationSpec", animation_fields, 4};
    static constexpr bool defaulted[] = {false, true, true, false};
    AnimationSpec out;
    // Duration (0) and keyframes (3) are required, loop and easing keep their defaults when
    // absent. This reader does not compare the `at` values of the keyframes with one another, so
    // their order is not checked here.
    if (Status st = read_record(node, shape, defaulted, {0, 3}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.duration, f32(v));
            case 1: return json::assign(out.loop, boolean(v));
            case 2: return json::assign(out.easing, read_easing(v));
            default: return json::assign(out.keyframes, list(v, read_keyframe));
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

// Only `at` must be given. The other five are read as optional numbers, so a keyframe can leave
// out the properties it does not set, and users of the result must check each one. No range is
// enforced on `at` in this reader.
Read<KeyframeSpec> read_keyframe(const Content& node) {
    static constexpr json::RecordShape shape{"KeyframeSpec", keyframe_fields, 6};
    static constexpr bool defaulted[] = {false, false, false, false, false, false};
    KeyframeSpec out;
    if (Status st = read_record(node, shape, defaulted, {0}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.at, f32(v));
            case 1: return json::assign(out.x, optional_f32(v));
            case 2: return json::assign(out.y, optional_f32(v));
            case 3: return json::assign(out.rotate, optional_f32(v));
            case 4: return json::assign(out.scale, optional_f32(v));
            default: return json::assign(out.opacity, optional_f32(v));
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

Read<TableSpec> read_table(const Content& node) {
    static constexpr std::string_view fields[] = {"row_height"};
    static constexpr json::RecordShape shape{"TableSpec", fields, 1};
    static constexpr bool defaulted[] = {false};
    TableSpec out;
    // The table has one field, and it is required, so the callback can ignore the index. A frame
    // without a "table" member does not get here, and its `table` stays unset.
    if (Status st = read_record(node, shape, defaulted, {0},
                       [&](std::size_t, const Content& v) -> Status { return json::assign(out.row_height, f32(v)); }); !st)
        return base::err(std::move(st).error());
    return out;
}

}  // namespace veltrana::render::theme
