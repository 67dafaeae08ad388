/*
 * Checks a parsed theme in two independent passes and changes nothing in it. One gathers messages
 * about names that match no colour variable, text style or component, and carries on after each.
 * The other measures how deep components nest and how many nodes they expand to, and stops at its
 * first error. The second passes over a missing component without complaint, since naming it is
 * the first one's work.
 */
#include "veltrana-render/theme/check.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

namespace veltrana::render::theme::file {

namespace {

void check_ref(const ThemeFile& theme, const ColorRef& color, const std::string& path, std::vector<std::string>& out) {
    // A colour that names no variable has nothing to look up and passes.
    const std::string* name = color.variable_name();
    if (name != nullptr && !theme.variables.contains(*name)) out.push_back(path + ": 颜色变量 @" + *name + " 不存在");
}

void check_style(const ThemeFile& theme, const std::string& name, const std::string& path,
                 std::vector<std::string>& out) {
    if (!theme.text.styles.contains(name)) out.push_back(path + ": 文字样式 " + name + " 不存在");
}

void check_component(const ThemeFile& theme, const std::string& name, const std::string& path,
                     std::vector<std::string>& out) {
    if (!theme.components.contains(name)) out.push_back(path + ": 组件 " + name + " 不存在");
}

void check_fill(const ThemeFile& theme, const FillSpec& fill, const std::string& path, std::vector<std::string>& out) {
    // A fill can hold several colours; they are all reported under the fill's own path.
    for (const ColorSpec& color : fill_colors(fill)) check_color_refs(theme, color, path, out);
}

void check_stroke(const ThemeFile& theme, const std::optional<BorderSpec>& stroke, const std::string& path,
                  std::vector<std::string>& out) {
    if (stroke) check_color_refs(theme, stroke->color, path, out);
}

// The components a node tree names through "use" and "repeat", in order.
void used_components(const NodeSpec& node, std::vector<const std::string*>& out) {
    // Gives names only and does not enter the named components; depth() does that, one level at a
    // time.
    if (const auto* use = node.kind.as<NodeKind::Use>()) out.push_back(&use->component);
    if (const auto* repeat = node.kind.as<NodeKind::Repeat>()) out.push_back(&repeat->component);
    if (const auto* frame = node.kind.as<NodeKind::Frame>()) {
        for (const auto& child : frame->children) used_components(child, out);
    }
}

// Depth-first over the components, each measured once: how many levels of
// components a component opens, itself included, and how many nodes one
// instance of it becomes. The walk stops at the first loop or at the first
// chain past the cap, so it never goes deeper than that.
class ComponentWalk {
public:
    explicit ComponentWalk(const ThemeFile& theme) : theme_(theme) {}

    // Components are measured before the roots, because tree_size looks up the size of a used
    // component instead of working it out.
    std::optional<ThemeError> run() {
        for (const auto& [name, node] : theme_.components) {
            if (auto error = depth(name)) return error;
        }
        const std::pair<const char*, const NodeSpec*> roots[] = {{"windows.vertical", &theme_.windows.vertical},
                                                                 {"windows.horizontal", &theme_.windows.horizontal},
                                                                 {"windows.strip", &theme_.windows.strip}};
        // Only the size of a root is tested here; nesting was settled component by component
        // above.
        for (const auto& [path, root] : roots) {
            if (auto error = too_many(path, tree_size(*root))) return error;
        }
        if (theme_.status.root) return too_many("status.root", tree_size(*theme_.status.root));
        return std::nullopt;
    }

private:
    // Measures one component and those it uses. The return value carries only an error; the depth
    // goes into depths_ and the node count into sizes_. A name missing from depths_ has not been
    // visited, on_stack marks one still being measured, and a positive number is final. If a uses
    // b and b uses c, then c gets 1, b gets 2 and a gets 3.
    std::optional<ThemeError> depth(const std::string& name) {
        auto it = theme_.components.find(name);
        if (it == theme_.components.end()) return std::nullopt;  // dangling: reported by the reference check
        auto known = depths_.find(name);
        if (known != depths_.end()) {
            // Meeting a component that is still being measured means it was reached from itself.
            if (known->second == on_stack) return loop_error(name);
            return std::nullopt;
        }
        // Keeps the address, not a copy. That holds because each name passed in is a key or a
        // component reference inside the theme.
        stack_.push_back(&name);
        // Tested on the way down, before going any deeper, so the cap also bounds the recursion.
        if (stack_.size() > static_cast<std::size_t>(max_component_depth)) {
            std::string chain = "组件嵌套超过 " + std::to_string(max_component_depth) + " 层：" + chain_text(0);
            return ThemeError::components(std::move(chain));
        }
        // Must be set before the used components are visited, or a loop would go unnoticed until
        // the cap.
        depths_[name] = on_stack;
        std::vector<const std::string*> uses;
        used_components(it->second, uses);
        int deepest = 0;
        for (const std::string* used : uses) {
            // The stack is left as it is on an error, since run() then ends the walk.
            if (auto error = depth(*used)) return error;
            auto d = depths_.find(*used);
            // A component that does not exist has no entry and adds no depth. An entry found here
            // is a finished depth, because a mark would already have returned a loop error.
            if (d != depths_.end()) deepest = std::max(deepest, d->second);
        }
        // If x is measuring y, and y uses a z already known to be 3 deep, y gets 4. With two names
        // on the stack the chain is 4 + 2 - 1 = 5 levels, although the walk never entered z again.
        int own = deepest + 1;
        // Measured from here, but a caller may sit above: only the whole
        // chain tells whether the cap is passed.
        if (own + static_cast<int>(stack_.size()) - 1 > max_component_depth) {
            std::string chain = "组件嵌套超过 " + std::to_string(max_component_depth) + " 层：" + chain_text(0) + " → …";
            return ThemeError::components(std::move(chain));
        }
        // Replaces the mark, so later uses of this component return at once.
        depths_[name] = own;
        // Comes after the loop over the used components, whose sizes it reads.
        std::uint64_t size = tree_size(it->second);
        sizes_[name] = size;
        // Leaves only the callers on the stack, so the next sibling is tested against its own
        // chain.
        stack_.pop_back();
        return too_many("components." + name, size);
    }

    // Nodes of one instance of the tree, components expanded (a repeat
    // counted once), saturating past the budget. Used components are
    // measured already.
    std::uint64_t tree_size(const NodeSpec& node) const {
        // A use or repeat node is replaced by its component and not counted itself. A frame
        // holding a text and a use of a 3-node component counts 1 + 1 + 3 = 5.
        const std::string* used = nullptr;
        if (const auto* use = node.kind.as<NodeKind::Use>()) used = &use->component;
        if (const auto* repeat = node.kind.as<NodeKind::Repeat>()) used = &repeat->component;
        if (used != nullptr) {
            auto it = sizes_.find(*used);
            // A component that does not exist counts as no nodes.
            return it == sizes_.end() ? 0 : it->second;
        }
        std::uint64_t size = 1;
        if (const auto* frame = node.kind.as<NodeKind::Frame>()) {
            for (const auto& child : frame->children) {
                size += tree_size(child);
                // Sizes multiply when components repeat each other: ten levels that each use the
                // next one twice already pass a thousand nodes. Stopping at one past the budget
                // keeps the sum from overflowing and is still enough for too_many to refuse it.
                if (size > max_component_nodes) return max_component_nodes + 1;
            }
        }
        return size;
    }

    static std::optional<ThemeError> too_many(const std::string& path, std::uint64_t size) {
        // A tree of exactly the budget passes.
        if (size <= max_component_nodes) return std::nullopt;
        return ThemeError::components(path + " 展开后超过 " + std::to_string(max_component_nodes) + " 个节点");
    }

    std::optional<ThemeError> loop_error(const std::string& name) {
        // The name carries the on_stack mark, so the search finds it. With x, a, b on the stack
        // and b using a, the text starts at a and reads "a → b → a"; x only led there and is left
        // out.
        std::size_t from = 0;
        while (from < stack_.size() && *stack_[from] != name) ++from;
        return ThemeError::components("组件 " + name + " 用到了自己：" + chain_text(from) + " → " + name);
    }

    std::string chain_text(std::size_t from) const {
        std::string out;
        for (std::size_t i = from; i < stack_.size(); ++i) {
            if (!out.empty()) out += " → ";
            out += *stack_[i];
        }
        return out;
    }

    // Cannot clash with a measured depth, which is at least 1.
    static constexpr int on_stack = -1;
    const ThemeFile& theme_;
    // The keys here and in sizes_ are views of strings inside the theme, so the theme must stay
    // unchanged while the walk runs.
    std::map<std::string_view, int> depths_;
    std::map<std::string_view, std::uint64_t, std::less<>> sizes_;
    // The components being measured, outermost first; chain_text prints them in this order.
    std::vector<const std::string*> stack_;
};

}  // namespace

void check_color_refs(const ThemeFile& theme, const ColorSpec& color, const std::string& path,
                      std::vector<std::string>& out) {
    if (const ColorRef* plain = color.plain()) return check_ref(theme, *plain, path, out);
    // A colour that is not plain is taken to be a switch, so the pointer is used without a test.
    // Both branches are checked, whichever of them would be picked when drawing.
    const ColorSwitch* choice = color.switch_();
    check_ref(theme, choice->then, path, out);
    check_ref(theme, choice->otherwise, path, out);
}

void check_font_ref(const ThemeFile& theme, const FontRef& font, const std::string& path,
                    std::vector<std::string>& out) {
    if (const std::string* name = font.named()) return check_style(theme, *name, path, out);
    const InlineFont* inline_font = font.inline_font();
    // An inline font may stand alone; only one built on a named style has a reference to check.
    if (inline_font->base) check_style(theme, *inline_font->base, path, out);
}

// Follows children but not the components named by use and repeat, so a loop among components
// cannot make it run forever. The path grows with each frame, as in
// "windows.vertical.children[0].children[2]".
void check_node(const ThemeFile& theme, const NodeSpec& node, const std::string& path, std::vector<std::string>& out) {
    const NodeKind& kind = node.kind;
    if (const auto* frame = kind.as<NodeKind::Frame>()) {
        if (frame->fill) check_fill(theme, *frame->fill, path, out);
        if (frame->border) check_color_refs(theme, frame->border->color, path, out);
        for (std::size_t i = 0; i < frame->children.size(); ++i) {
            check_node(theme, frame->children[i], path + ".children[" + std::to_string(i) + "]", out);
        }
    } else if (const auto* text = kind.as<NodeKind::Text>()) {
        check_font_ref(theme, text->font, path, out);
        check_color_refs(theme, text->color, path, out);
        check_stroke(theme, text->stroke, path, out);
    } else if (const auto* icon = kind.as<NodeKind::Icon>()) {
        check_color_refs(theme, icon->color, path, out);
    } else if (const auto* preedit = kind.as<NodeKind::Preedit>()) {
        check_font_ref(theme, preedit->font, path, out);
        check_color_refs(theme, preedit->typed, path, out);
        check_color_refs(theme, preedit->rest, path, out);
        check_color_refs(theme, preedit->struck, path, out);
        check_color_refs(theme, preedit->caret.color, path, out);
        check_stroke(theme, preedit->stroke, path, out);
    } else if (const auto* annotation = kind.as<NodeKind::Annotation>()) {
        check_font_ref(theme, annotation->font, path, out);
        check_color_refs(theme, annotation->gloss, path, out);
        check_color_refs(theme, annotation->fresh, path, out);
        check_color_refs(theme, annotation->faint, path, out);
        if (annotation->pos) check_color_refs(theme, *annotation->pos, path, out);
        if (annotation->separator) check_color_refs(theme, *annotation->separator, path, out);
        check_stroke(theme, annotation->stroke, path, out);
    } else if (const auto* use = kind.as<NodeKind::Use>()) {
        check_component(theme, use->component, path, out);
    } else if (const auto* repeat = kind.as<NodeKind::Repeat>()) {
        check_component(theme, repeat->component, path, out);
    }
}

std::vector<std::string> check_references(const ThemeFile& theme) {
    std::vector<std::string> out;
    // Each component is checked once at its definition, so a bad name inside it is reported once
    // however often the component is used.
    for (const auto& [name, node] : theme.components) check_node(theme, node, "components." + name, out);
    check_node(theme, theme.windows.vertical, "windows.vertical", out);
    check_node(theme, theme.windows.horizontal, "windows.horizontal", out);
    if (theme.status.root) check_node(theme, *theme.status.root, "status.root", out);

    const std::string status = "status";
    const StatusSpec& bar = theme.status;
    // Messages for the bar itself share the plain path "status"; those for its node tree start
    // with "status.root".
    check_font_ref(theme, bar.font, status, out);
    for (const ColorRef* c : {&bar.background, &bar.separator, &bar.normal, &bar.emphasized, &bar.gear}) {
        check_ref(theme, *c, status, out);
    }

    const std::string panel_path = "panel";
    const PanelSpec& panel = theme.panel;
    // The panel's fonts, fills and colours all report under "panel", so only the missing name in
    // the message tells them apart.
    for (const FontRef* f : {&panel.label_font, &panel.hint_font, &panel.item_font, &panel.wide_item_font}) {
        check_font_ref(theme, *f, panel_path, out);
    }
    for (const FillSpec* f : {&panel.background, &panel.pill_fill, &panel.highlight}) {
        check_fill(theme, *f, panel_path, out);
    }
    for (const ColorRef* c : {&panel.text, &panel.label, &panel.hint, &panel.pill_text, &panel.underline_color,
                              &panel.divider, &panel.close_fill, &panel.close_icon}) {
        check_ref(theme, *c, panel_path, out);
    }
    return out;
}

// Each call starts a new walk, so no measurements carry over; an empty result means no limit was
// passed and no loop was found.
std::optional<ThemeError> check_components(const ThemeFile& theme) { return ComponentWalk(theme).run(); }

}  // namespace veltrana::render::theme::file
