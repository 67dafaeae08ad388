/*
 * Feeds JSON text to the readers for nodes, transitions, animations and keyframes. The tables pass
 * through error_of, which gives "ok" or a message, and value_of returns records whose fields are
 * then compared. Some rows hold two mistakes at once, which pins down the order in which keys are
 * read. The last test builds its tree in code, because the parser refuses text of that depth
 * before the node reader would see it.
 */
#include "support.hpp"

#include "veltrana-render/theme/node.hpp"

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;
using theme::Edges;
using theme::Length;
using theme::NodeKind;

// The braces are a plain marker that unknown_kind replaces, not a format string. The list order
// matters too, since a kind may also be given by its index.
const char* const kinds = "unknown variant `{}`, expected one of `frame`, `text`, `icon`, `preedit`, `annotation`, "
                          "`use`, `repeat`";

// Replaces the two characters of the marker, so "Frame" gives "unknown variant `Frame`, expected
// one of" and so on. The marker must stay in the text: without it find returns npos and replace
// throws.
std::string unknown_kind(const char* word) {
    std::string s = kinds;
    s.replace(s.find("{}"), 2, word);
    return s;
}

TEST(ThemeNodes, Envelope) {
    // The kind is a lowercase word or an index from 0 to 6. The map form, which action accepts, is
    // refused for type. An action with {} as payload fails on the outer node but passes on a
    // child, and the two rows hold both results. Null for when, action, animation or transition
    // counts as absent.
    const ErrorCase cases[] = {
        {"frame only", R"({"type": "frame"})", "ok"},
        {"empty", "{}", "missing field `type`"},
        {"capitalised type", R"({"type": "Frame"})", ""},
        {"index 0", R"({"type": 0})", "ok"},
        {"index 6", R"({"type": 6, "bind": "candidates", "component": "item"})", "ok"},
        {"index 7", R"({"type": 7})", "invalid value: integer `7`, expected variant index 0 <= i < 7"},
        {"negative index", R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
        {"type as map", R"({"type": {"frame": null}})", "invalid type: map, expected variant identifier"},
        {"array", R"(["frame"])", "invalid type: sequence, expected struct NodeSpec"},
        {"null", "null", "invalid type: null, expected struct NodeSpec"},
        {"when number", R"({"type": "frame", "when": 3})", "invalid type: integer `3`, expected a string"},
        {"nulls are absent", R"({"type": "frame", "when": null, "action": null, "animation": null, "transition": null})",
         "ok"},
        {"action word", R"({"type": "frame", "action": "next_page"})", "ok"},
        {"action map form", R"({"type": "frame", "action": {"next_page": null}})", "ok"},
        {"action unknown", R"({"type": "frame", "action": "close"})",
         "unknown variant `close`, expected `previous_page` or `next_page`"},
        {"action number", R"({"type": "frame", "action": 1})", "invalid type: integer `1`, expected string or map"},
        {"action two keys", R"({"type": "frame", "action": {"next_page": null, "previous_page": null}})",
         "invalid value: map, expected map with a single key"},
        {"action empty payload", R"({"type": "frame", "action": {"next_page": {}}})",
         "invalid type: map, expected unit"},
        {"nested action empty payload", R"({"type": "frame", "children": [{"type": "frame", "action": {"next_page": {}}}]})",
         "ok"},
        {"unknown key", R"({"type": "use", "component": "x", "radius": 4, "// note": "anything"})", "ok"},
        // The kind is read before the box, and common keys before the kind.
        {"kind error before box error", R"({"type": "icon", "width": "auto"})", "missing field `icon`"},
        {"common error before kind", R"({"type": "icon", "id": 1})", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        // The row is picked out by its name because its message is built at run time, so its
        // message column stays empty. Renaming the row would make it compare against that empty
        // text.
        std::string want = std::string(c.name) == "capitalised type" ? unknown_kind("Frame") : c.message;
        EXPECT_EQ(error_of(c.text, theme::read_node), want) << c.name;
    }

    auto frame = value_of(R"({"type": "frame"})", theme::read_node);
    EXPECT_EQ(frame.when, std::nullopt);
    EXPECT_EQ(frame.id, std::nullopt);
    EXPECT_EQ(frame.action, std::nullopt);
    // With nothing but a type, the box must equal a default-constructed one, so this covers its
    // fields without naming them.
    EXPECT_EQ(frame.box, theme::BoxSpec{});
    const auto* f = frame.kind.as<NodeKind::Frame>();
    // as gives a null pointer when the node is of another kind, so the test has to stop here
    // before f is used.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->direction, theme::Direction::Row);
    EXPECT_EQ(f->radius, 0.0f);
    // The three are optional; a single expectation on the joined condition fails if one of them is
    // set.
    EXPECT_FALSE(f->fill || f->border || f->table);
    EXPECT_TRUE(f->children.empty());

    // Index 6 is the last of the seven words, repeat. The pointer is only compared with null,
    // because the node it points into is a temporary that ends with this statement.
    EXPECT_NE(value_of(R"({"type": 6, "bind": "candidates", "component": "item"})", theme::read_node)
                  .kind.as<NodeKind::Repeat>(),
              nullptr);
    // The word and the map with a null payload are two spellings of the same action.
    EXPECT_EQ(value_of(R"({"type": "frame", "action": {"next_page": null}})", theme::read_node).action,
              theme::NodeAction::NextPage);
}

TEST(ThemeNodes, Box) {
    // Edges are matched against several forms as a whole, so the message is the same whichever
    // element was wrong.
    const char* edges = "data did not match any variant of untagged enum EdgesRepr";
    // Lists of three or five lengths and percentages fit none of the forms for edges. "auto" is
    // refused for width, which takes a number, although padding and margin accept it below. A null
    // gap counts as absent.
    const ErrorCase cases[] = {
        {"width auto", R"({"type": "frame", "width": "auto"})", "invalid type: string \"auto\", expected f32"},
        {"gap null", R"({"type": "frame", "gap": null})", "ok"},
        {"three margins", R"({"type": "frame", "margin": [1, 2, 3]})", edges},
        {"five margins", R"({"type": "frame", "margin": [1, 2, 3, 4, 5]})", edges},
        {"percentage", R"({"type": "frame", "padding": "10%"})", edges},
        {"position relative", R"({"type": "frame", "position": "relative"})",
         "unknown variant `relative`, expected `absolute`"},
        {"span column", R"({"type": "frame", "span": "column"})", "unknown variant `column`, expected `row`"},
        {"align middle", R"({"type": "frame", "align_self": "middle"})",
         "unknown variant `middle`, expected one of `start`, `end`, `center`, `stretch`"},
        {"effects object", R"({"type": "frame", "effects": {}})", "invalid type: map, expected a sequence"},
        // Of two wrong keys the one that sorts first is reported, whatever the written order.
        {"first key in byte order", R"({"type": "frame", "width": "x", "gap": "y"})",
         "invalid type: string \"y\", expected f32"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_node), c.message) << c.name;

    // One node with many box keys, mixing spellings: a single length, lists of four, a word, a map
    // with a null payload and an effect whose type is an index.
    auto node = value_of(R"({"type": "frame", "padding": 4, "margin": [0, 0, 0, "auto"], "inset": [1, "auto", 2, 3],
                             "position": "absolute", "span": {"row": null}, "align_self": "stretch",
                             "opacity": 1.5, "min_width": 180, "effects": [{"type": 0, "color": "#000000"}]})",
                         theme::read_node);
    // A single length is spread over all four sides.
    EXPECT_EQ(node.box.padding, Edges::all(Length::fixed(4)));
    EXPECT_EQ(node.box.margin, (Edges{Length::fixed(0), Length::fixed(0), Length::fixed(0), Length::automatic()}));
    // The list is [1, "auto", 2, 3], so the second element is the right side.
    EXPECT_TRUE(node.box.inset->right.is_auto());
    EXPECT_TRUE(node.box.position_absolute);
    // {"row": null} sets the same flag as the word "row" would.
    EXPECT_TRUE(node.box.span_row);
    EXPECT_EQ(node.box.align_self, theme::AlignSelf::Stretch);
    // The reader keeps 1.5 as it is; opacity is not clamped to 1 at this stage.
    EXPECT_EQ(node.box.opacity, 1.5f);
    EXPECT_EQ(node.box.min_width, 180.0f);
    // effects is optional, so its presence is asserted before the size is read through it.
    ASSERT_TRUE(node.box.effects);
    EXPECT_EQ(node.box.effects->size(), 1u);
    // "auto" is spread over the four sides just as a number is.
    EXPECT_EQ(value_of(R"({"type": "frame", "padding": "auto"})", theme::read_node).box.padding,
              Edges::all(Length::automatic()));
}

TEST(ThemeNodes, StructuralKinds) {
    // Leaving a key out and writing null are not the same for direction, radius and children:
    // absent gives the default, null is a type error. For fill, null is accepted. A table by
    // position is just its row height, so [28] reads, [] is too short and [28, 2] too long. When
    // several fields are missing the first in reading order is named, as size before color for an
    // icon and bind before component for a repeat.
    const ErrorCase cases[] = {
        {"column", R"({"type": "frame", "direction": "column"})", "ok"},
        {"Column", R"({"type": "frame", "direction": "Column"})", "unknown variant `Column`, expected `row` or `column`"},
        {"direction null", R"({"type": "frame", "direction": null})", "invalid type: null, expected string or map"},
        {"fill null", R"({"type": "frame", "fill": null})", "ok"},
        {"radius null", R"({"type": "frame", "radius": null})", "invalid type: null, expected f32"},
        {"children null", R"({"type": "frame", "children": null})", "invalid type: null, expected a sequence"},
        {"child fails", R"({"type": "frame", "children": [{"type": "frame"}, {}]})", "missing field `type`"},
        {"child as array", R"({"type": "frame", "children": [[]]})", "invalid type: sequence, expected struct NodeSpec"},
        {"table array", R"({"type": "frame", "table": [28]})", "ok"},
        {"table empty array", R"({"type": "frame", "table": []})",
         "invalid length 0, expected struct TableSpec with 1 element"},
        {"table two", R"({"type": "frame", "table": [28, 2]})", "invalid length 2, expected fewer elements in array"},
        {"table without row height", R"({"type": "frame", "table": {}})", "missing field `row_height`"},
        {"table number", R"({"type": "frame", "table": 28})", "invalid type: integer `28`, expected struct TableSpec"},
        {"icon", R"({"type": "icon", "icon": "gear", "size": 12, "color": "@gloss"})", "ok"},
        {"icon without size or colour", R"({"type": "icon", "icon": "gear"})", "missing field `size`"},
        {"icon without colour", R"({"type": "icon", "icon": "gear", "size": 1})", "missing field `color`"},
        {"icon unknown", R"({"type": "icon", "icon": "star", "size": 1, "color": "@x"})",
         "unknown variant `star`, expected one of `cloud`, `gear`, `chevron-left`, `chevron-right`, `close`"},
        {"use without component", R"({"type": "use"})", "missing field `component`"},
        {"use of number", R"({"type": "use", "component": 3})", "invalid type: integer `3`, expected a string"},
        {"repeat without both", R"({"type": "repeat"})", "missing field `bind`"},
        {"repeat with gap", R"({"type": "repeat", "bind": "candidates", "component": "c", "gap": 4})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_node), c.message) << c.name;

    // The node is kept in a variable because f below points into it.
    auto table = value_of(R"({"type": "frame", "table": [28], "children": [{"type": "use", "component": "a"}]})",
                          theme::read_node);
    const auto* f = table.kind.as<NodeKind::Frame>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->table->row_height, 28.0f);
    // The count is asserted first, since the next line takes element 0.
    ASSERT_EQ(f->children.size(), 1u);
    EXPECT_EQ(f->children[0].kind.as<NodeKind::Use>()->component, "a");
}

TEST(ThemeNodes, TextKinds) {
    // A text node with neither bind nor text still reads, so such a node is not ruled out at this
    // stage. The field senses is a u64: -1 is a whole number out of range and gives "invalid
    // value", while 1.5 gives "invalid type". Tone names are case-sensitive, and tones must be a
    // list even for a single tone. Optional colours such as diff are still checked when present.
    const ErrorCase cases[] = {
        {"text", R"({"type": "text", "bind": "page", "font": "index", "color": "@faint"})", "ok"},
        {"text without font", R"({"type": "text", "color": "@x"})", "missing field `font`"},
        {"text neither bind nor text", R"({"type": "text", "font": "index", "color": "@x"})", "ok"},
        {"text font null", R"({"type": "text", "font": null, "color": "@x"})",
         "data did not match any variant of untagged enum FontRef"},
        {"text bad diff", R"({"type": "text", "font": "a", "color": "@x", "diff": 1})",
         "data did not match any variant of untagged enum ColorSpec"},
        {"text with stroke", R"({"type": "text", "text": "Z", "font": {"size": 20}, "color": "#284c9a",
                                 "stroke": {"width": 1.5, "color": "#ffffff"}})", "ok"},
        {"annotation", R"({"type": "annotation", "bind": "annotation", "font": "annotation", "gloss": "@gloss",
                           "fresh": "@fresh", "faint": "@faint", "tones": ["pos"], "senses": 1})", "ok"},
        {"annotation missing faint", R"({"type": "annotation", "bind": "a", "font": "a", "gloss": "@g", "fresh": "@f"})",
         "missing field `faint`"},
        {"tones string", R"({"type": "annotation", "bind": "a", "font": "a", "gloss": "@g", "fresh": "@f",
                             "faint": "@f", "tones": "pos"})", "invalid type: string \"pos\", expected a sequence"},
        {"tones Pos", R"({"type": "annotation", "bind": "a", "font": "a", "gloss": "@g", "fresh": "@f",
                          "faint": "@f", "tones": ["Pos"]})",
         "unknown variant `Pos`, expected one of `gloss`, `fresh`, `faint`, `pos`, `separator`, `code`"},
        {"senses negative", R"({"type": "annotation", "bind": "a", "font": "a", "gloss": "@g", "fresh": "@f",
                                "faint": "@f", "senses": -1})", "invalid value: integer `-1`, expected u64"},
        {"senses fraction", R"({"type": "annotation", "bind": "a", "font": "a", "gloss": "@g", "fresh": "@f",
                                "faint": "@f", "senses": 1.5})", "invalid type: floating point `1.5`, expected u64"},
        {"preedit", R"({"type": "preedit", "font": "annotation", "typed": "@gloss", "rest": "@faint",
                        "struck": "@faint", "caret": {"width": 1.5, "color": "@text"}})", "ok"},
        {"preedit without caret", R"({"type": "preedit", "font": "a", "typed": "@g", "rest": "@f", "struck": "@f"})",
         "missing field `caret`"},
        {"preedit caret without colour", R"({"type": "preedit", "font": "a", "typed": "@g", "rest": "@f",
                                             "struck": "@f", "caret": {"width": 1}})", "missing field `color`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_node), c.message) << c.name;

    auto a = value_of(R"({"type": "annotation", "bind": "annotation", "font": "annotation", "gloss": "@gloss",
                          "fresh": "@fresh", "faint": "@faint", "tones": ["pos", "gloss", "pos"], "senses": 0})",
                      theme::read_node);
    const auto* ann = a.kind.as<NodeKind::Annotation>();
    ASSERT_NE(ann, nullptr);
    // The list is kept as written: "pos" occurs twice and stays twice, in its place, so the reader
    // neither sorts nor removes duplicates.
    EXPECT_EQ(ann->tones, (std::vector<theme::ToneFilter>{theme::ToneFilter::Pos, theme::ToneFilter::Gloss,
                                                          theme::ToneFilter::Pos}));
    // A written 0 is kept as a value and is not treated as absent.
    EXPECT_EQ(ann->senses, 0u);
    // The tone named "pos" in the list has no bearing on the field pos, which stays unset because
    // the object has no such key.
    EXPECT_EQ(ann->pos, std::nullopt);
}

TEST(ThemeMotion, TransitionsAnimationsKeyframes) {
    // By position the second element may be left out, so [120] reads, while [] lacks the duration
    // and reports length 0. A third element is too many. In the object form an unknown key is
    // skipped, even with a value that would make no sense as a number.
    const ErrorCase transitions[] = {
        {"full", R"({"duration": 100, "easing": "ease-out"})", "ok"},
        {"easing only", R"({"easing": "ease"})", "missing field `duration`"},
        {"array of one", "[120]", "ok"},
        {"array of three", R"([120, "linear", 1])", "invalid length 3, expected fewer elements in array"},
        {"empty array", "[]", "invalid length 0, expected struct TransitionSpec with 2 elements"},
        {"duration true", R"({"duration": true})", "invalid type: boolean `true`, expected f32"},
        {"number", "5", "invalid type: integer `5`, expected struct TransitionSpec"},
        {"unknown key", R"({"duration": 1, "delay": "x"})", "ok"},
    };
    for (const auto& c : transitions) EXPECT_EQ(error_of(c.text, theme::read_transition), c.message) << c.name;
    // A left-out easing becomes Ease, the same as writing "ease".
    EXPECT_EQ(value_of("[120]", theme::read_transition).easing, theme::Easing::of(theme::Easing::Kind::Ease));
    EXPECT_EQ(value_of(R"([120, "linear"])", theme::read_transition).easing,
              theme::Easing::of(theme::Easing::Kind::Linear));
    EXPECT_EQ(value_of(R"({"duration": 100.5})", theme::read_transition).duration, 100.5f);

    // An animation by position needs all four elements, although loop may be left out of the
    // object form. A loop that is present must be a real boolean: null and 0 are both refused. An
    // empty keyframe list is accepted. Keyframes inside a positional animation may be positional
    // themselves, with null for values not set.
    const ErrorCase animations[] = {
        {"neither", "{}", "missing field `duration`"},
        {"no keyframes", R"({"duration": 1})", "missing field `keyframes`"},
        {"empty keyframes", R"({"duration": 1, "keyframes": []})", "ok"},
        {"keyframes object", R"({"duration": 1, "keyframes": {}})", "invalid type: map, expected a sequence"},
        {"loop null", R"({"duration": 1, "keyframes": [], "loop": null})", "invalid type: null, expected a boolean"},
        {"loop 0", R"({"duration": 1, "keyframes": [], "loop": 0})", "invalid type: integer `0`, expected a boolean"},
        {"array", R"([2400, true, "ease", []])", "ok"},
        {"array of three", R"([2400, true, "ease"])", "invalid length 3, expected struct AnimationSpec with 4 elements"},
        {"positional keyframes", R"([2400, false, "linear", [[0.5, null, -3, null, null, 0.6]]])", "ok"},
        {"string", R"("spin")", "invalid type: string \"spin\", expected struct AnimationSpec"},
    };
    for (const auto& c : animations) EXPECT_EQ(error_of(c.text, theme::read_animation), c.message) << c.name;

    auto sway = value_of(R"({"duration": 3600, "easing": "ease-in-out", "keyframes": [{"at": 0, "y": 0, "rotate": 0},
                             {"at": 0.5, "y": 3, "rotate": 14}, {"at": 1, "y": 0, "rotate": 0}]})",
                         theme::read_animation);
    // The text has no loop key, so true is the default; an animation that should run once has to
    // say so.
    EXPECT_TRUE(sway.loop);
    ASSERT_EQ(sway.keyframes.size(), 3u);
    EXPECT_EQ(sway.keyframes[1].y, 3.0f);
    EXPECT_EQ(sway.keyframes[1].rotate, 14.0f);
    // Absent stays distinct from zero: the first keyframe writes "y": 0, while no keyframe writes
    // x.
    EXPECT_EQ(sway.keyframes[1].x, std::nullopt);

    // Only at is required. By position all six elements must be there, so five fail even when the
    // last of them is null, and null is refused in the first place because that is at.
    const ErrorCase keyframes[] = {
        {"no at", R"({"x": 1})", "missing field `at`"},
        {"x null", R"({"at": 0.5, "x": null})", "ok"},
        {"five", "[0.5, null, 3, 14, null]", "invalid length 5, expected struct KeyframeSpec with 6 elements"},
        {"at null", "[null, null, 3, 14, null, null]", "invalid type: null, expected f32"},
    };
    for (const auto& c : keyframes) EXPECT_EQ(error_of(c.text, theme::read_keyframe), c.message) << c.name;
    auto k = value_of("[0.5, null, 3, 14, null, null]", theme::read_keyframe);
    // Null becomes nullopt in each optional place, and the numbers keep their position: 0.5 first,
    // 3 third and 14 fourth.
    EXPECT_EQ(k, (theme::KeyframeSpec{0.5f, std::nullopt, 3.0f, 14.0f, std::nullopt, std::nullopt}));
}

TEST(ThemeNodes, DeepTreesAreRefusedNotFollowed) {
    // Deeper than the parser allows is refused there; a tree built in code is
    // capped by the reader itself.
    theme::Content leaf(std::vector<json::Member>{{"type", {}, theme::Content(std::string("frame"))}});
    theme::Content node = leaf;
    // Each round puts the tree so far into a new frame, so the leaf ends up under 300 frames.
    for (int i = 0; i < 300; ++i) {
        std::vector<theme::Content> children;
        // push_back with a move passes the growing tree on; a braced list would copy it in each
        // round. The moved-from node gets a new value on the next line.
        children.push_back(std::move(node));
        node = theme::Content(std::vector<json::Member>{{"type", {}, theme::Content(std::string("frame"))},
                                                         {"children", {}, theme::Content(std::move(children))}});
    }
    auto r = theme::read_node(node);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "recursion limit exceeded");
    // The cap is per read: a later shallow read is unaffected.
    EXPECT_TRUE(theme::read_node(leaf));

    // The 200 frames are opened but not closed. The parser meets its depth limit before it reaches
    // the end of the text, so the message is about recursion and not about missing brackets.
    std::string text;
    for (int i = 0; i < 200; ++i) text += R"({"type": "frame", "children": [)";
    // rfind with start 0 returns 0 only if the message begins with this text, so whatever follows
    // it is left out of the comparison. The "parse: " prefix tells the parser's refusal from the
    // reader's, which is worded the same.
    EXPECT_EQ(error_of(text, theme::read_node).rfind("parse: recursion limit exceeded", 0), 0u);
}

}  // namespace
