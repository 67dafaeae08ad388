#pragma once
// The scene a view builds one frame into: the core scene plus what belongs
// to interaction while the frame is built — the registrations of
// interactive nodes, the overlays placed on top of the page, the named
// elements and texts of the page search, a read-only view of the window's
// interaction (the previous frame's state), the current key seed and the
// documentation hook of the rows' info marks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaline/error.hpp"
#include "tessaline/interact/interactive.hpp"
#include "tessaline/interact/key.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline::ui {

class Interaction;

struct Registered {
    WidgetKey key = 0;
    NodeId node;
    Interactive interactive;
};

struct NamedElement {
    std::string id;
    std::vector<std::string> words;
    std::optional<std::string> label;
    NodeId node;
};

// What an info mark beside a titled row offers: the hint its tip shows
// under the explanation, and the message its click sends for the row's
// title (none when that title has nothing to open). Empty unless the view
// installs one for the frame.
struct DocsHook {
    std::string hint;
    std::function<std::optional<Message>(std::string_view title)> link;
};

class FrameScene {
public:
    // `interaction` must outlive the build.
    explicit FrameScene(const Interaction& interaction);

    Scene scene;
    std::vector<Registered> interactives;
    std::vector<NodeId> overlays;
    std::vector<NamedElement> named_elements;
    std::vector<std::pair<NodeId, std::string>> search_words;
    WidgetKey seed = 0;
    DocsHook docs;

    const Interaction& interaction() const { return *interaction_; }

    WidgetKey key(std::string_view name) const { return key::derive(seed, name); }
    void add_interactive(WidgetKey key, NodeId node, Interactive interactive);

    // Moves the search words recorded below the scope nodes into a new named element.
    void register_element(NodeId node, std::string id, std::optional<std::string> label,
                          const std::vector<NodeId>& scope, std::vector<std::string> extra_words);
    // Appends the overlays to the root, in order; the first failure stops it.
    Result<void> attach_overlays(NodeId root);
    // Ends the build.
    std::pair<Scene, std::vector<Registered>> take_registrations() &&;

    // Builds items under the key scope of `scope`; the seed is restored in every case.
    template <class Items, class Build>
    Result<std::vector<NodeId>> keyed_list(std::string_view scope, const Items& items, Build&& build) {
        const WidgetKey saved = seed;
        seed = key::derive(seed, scope);
        std::vector<NodeId> out;
        for (const auto& item : items) {
            Result<NodeId> node = build(*this, item);
            if (!node) {
                seed = saved;
                return veltrana::base::err(node.error());
            }
            out.push_back(*node);
        }
        seed = saved;
        return out;
    }

private:
    const Interaction* interaction_;
};

}  // namespace tessaline::ui
