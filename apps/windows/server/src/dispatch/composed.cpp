// The composed result: the query after a key, the frames built from it for
// the window and for the pipe replies, cloud answers entering it, paging,
// and the key hint.

#include "dispatch/composed.hpp"
#include "dispatch/key_hint_rows.hpp"
#include "dispatch/panel/panel.hpp"

#include "dispatch/state.hpp"
#include "dispatch/vietnamese/keys.hpp"
#include "dispatch/wire.hpp"

#include "veltrana-core/engine/differing_ranges.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace veltrana::server::dispatch {

namespace {

namespace log = base::log;
namespace config = platform::config;
using core::candidate::layout::GridMove;
using core::candidate::layout::LayoutCell;
using core::candidate::layout::visible_rows;

constexpr auto key_hint_delay = std::chrono::milliseconds(700);
constexpr std::string_view translating_text = "翻译中…";
constexpr std::string_view no_translation_notice = "模型没有生成可用译文";

// What every non-empty frame takes from the options.
protocol::Frame option_frame(const options::EngineOptions& options) {
    protocol::Frame frame;
    frame.layout = options.layout;
    frame.preedit_mode = options.preedit;
    frame.theme = options.appearance;
    frame.aux_code_show = options.aux_code_show;
    frame.translation_pos = options.translation_pos;
    frame.english_reading_ipa = options.show_english_pronunciation;
    return frame;
}

std::vector<protocol::PreeditSegment> typed_segment(std::string_view text) {
    if (text.empty()) return {};
    return {protocol::PreeditSegment{std::string(text), protocol::SegmentKind::Typed}};
}

core::engine::prediction::CaretContext caret_of(const std::string& surrounding) {
    core::engine::prediction::CaretContext caret;
    if (!surrounding.empty()) caret.before = surrounding;
    return caret;
}

std::vector<core::Candidate> cloud_candidates(const std::vector<core::engine::PredictItem>& items) {
    std::vector<core::Candidate> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        core::Candidate c;
        c.text = item.text;
        c.kind = core::CandidateKind::Cloud;
        c.syllables = core::SyllableList(item.syllables);
        out.push_back(std::move(c));
    }
    return out;
}

std::uint32_t saturating_increment(std::uint32_t n) {
    return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

// ⌈count ÷ size⌉ for a size of at least 1.
std::uint64_t pages_for(std::uint64_t count, std::uint64_t size) { return (count + size - 1) / size; }

}  // namespace

// ---- the pieces of one result ----

namespace composed {

ResultItems result_items(const core::engine::query::QueryResult& result) {
    ResultItems items;
    const auto segments = result.preedit_segments();
    items.segments = to_wire(std::span<const core::engine::query::PreeditSegment>(segments));
    items.cursor = result.segment_cursor();
    // The host is shown something else than the window's segments only
    // when the result says so; otherwise the segments serve both.
    if (result.raw_text) {
        items.inline_text = result.preedit_text();
        items.inline_cursor = result.preedit_cursor();
    }
    return items;
}

std::optional<protocol::WindowPreedit> window_preedit(const core::engine::Engine& engine,
                                                      const core::engine::query::QueryResult& result,
                                                      const core::Candidate* highlighted,
                                                      const std::vector<protocol::PreeditSegment>& preedit) {
    std::optional<core::engine::query::CandidatePreedit> shown;
    if (result.reading_display) {
        shown = result.preedit_for_candidate(std::nullopt);
    } else if (highlighted != nullptr) {
        if (auto reading = engine.reading_of(*highlighted)) {
            shown = result.preedit_for_candidate(std::span<const std::string>(*reading));
        }
    }
    if (!shown) return std::nullopt;
    auto segments = to_wire(std::span<const core::engine::query::PreeditSegment>(shown->segments));
    if (segments == preedit) return std::nullopt;
    return protocol::WindowPreedit{std::move(segments), shown->cursor};
}

FrameCandidates frame_candidates(const core::engine::Engine& engine,
                                 const core::candidate::layout::CandidateLayout& layout,
                                 std::span<const LayoutCell> slots) {
    static const core::Candidate blank;
    // The layout's candidates are read where they are; only the output
    // variant needs copies of its own, converted.
    std::vector<core::Candidate> converted;
    std::vector<const core::Candidate*> shown;
    shown.reserve(slots.size());
    for (const LayoutCell& cell : slots) {
        const core::Candidate* c = layout.entry(cell);
        shown.push_back(c != nullptr ? c : &blank);
    }
    if (engine.traditional.active()) {
        converted.reserve(shown.size());
        for (const core::Candidate* c : shown) converted.push_back(*c);
        engine.traditional.convert_candidates(converted);
        for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = &converted[i];
    }

    FrameCandidates out;
    // The marks must point into the texts as shown, so the first candidate
    // is compared in the output variant too.
    if (const core::Candidate* first = layout.candidate_at(0)) {
        // On the first page the first cell is that candidate, converted
        // already; the marks read only its text and kind.
        std::vector<core::Candidate> first_converted;
        const core::Candidate* reference = nullptr;
        if (!slots.empty() && layout.entry(slots.front()) == first) {
            reference = shown.front();
        } else if (engine.traditional.active()) {
            first_converted.push_back(*first);
            engine.traditional.convert_candidates(first_converted);
            reference = &first_converted.front();
        } else {
            reference = first;
        }
        out.differs.reserve(shown.size());
        for (const core::Candidate* c : shown) {
            std::vector<protocol::Range> ranges;
            for (const auto& r : core::engine::extras::differing_ranges(*reference, *c)) {
                ranges.push_back({r.start, r.end});
            }
            out.differs.push_back(std::move(ranges));
        }
    }
    // Only the cells shown are looked up in the glossaries: a page at most.
    // A cell's own translation gives way to the glossaries' and is not copied.
    out.list.items.reserve(shown.size());
    for (const core::Candidate* c : shown) out.list.items.push_back(to_wire(*c, engine.translation_of(*c)));
    return out;
}

}  // namespace composed

// ---- the query after a key ----

void DispatchState::recompose() {
    retired = std::exchange(composed, ComposedResult{});
    highlight = 0;
    navigated = false;
    grid_row.reset();
    cloud_sentence.reset();

    if (engine.composition.empty()) {
        highlight_shown = true;
        engine.cancel_prediction();
        trigger_at.reset();
        requests_sent_at.reset();
        surrounding_text.clear();
        engine.set_surrounding_text(std::nullopt);
        return;
    }

    engine.new_request_generation();
    collect_model_load();
    if (auto result = engine.query()) {
        auto items = composed::result_items(*result);
        // The layout takes the list over: the result kept for the preedit
        // and its paths is copied whenever the highlight switches paths, and
        // a second copy of every candidate per key would be built and freed
        // for nothing.
        CandidateLayout layout(std::move(result->candidates), options.page_size, options.cloud_slots);
        std::uint64_t generation = engine.prediction_generation;
        if (options.cloud_enabled && engine.prediction_enabled()) {
            if (auto sent = engine.request_prediction(caret_of(surrounding_text), layout.list())) {
                generation = *sent;
            }
        }
        composed.kind = ComposedResult::Kind::Ready;
        composed.query = QueryLayout{generation,
                                     std::move(items.segments),
                                     std::move(layout),
                                     std::move(items.inline_text),
                                     items.inline_cursor,
                                     std::make_shared<QueryResult>(std::move(*result)),
                                     items.cursor};
    } else {
        if (engine.prediction_enabled()) engine.cancel_prediction();
        composed.kind = ComposedResult::Kind::Text;
        composed.text = engine.composition.text();
        composed.chars = engine.composition.cursor_char_index();
    }

    if (engine.has_pending_model_work()) {
        trigger_at = Clock::now();
    } else {
        trigger_at.reset();
        requests_sent_at.reset();
    }
}

// ---- frames ----

protocol::Frame DispatchState::build_frame() const {
    if (!selection_translation.closed()) {
        protocol::Frame frame = option_frame(options);
        protocol::Candidate popup;
        popup.kind = protocol::CandidateKind::Cloud;
        popup.text = selection_translation.state == SelectionTranslation::State::Waiting
                         ? std::string(translating_text)
                         : selection_translation.text;
        frame.candidates.items.push_back(std::move(popup));
        frame.page_count = 1;
        return frame;
    }

    protocol::Frame frame;
    switch (composed.kind) {
        case ComposedResult::Kind::Empty: break;
        case ComposedResult::Kind::Text:
            frame = option_frame(options);
            frame.preedit = typed_segment(composed.text);
            frame.cursor = composed.chars;
            frame.highlight = no_highlight;
            frame.page_count = 1;
            frame.notice = notice;
            break;
        case ComposedResult::Kind::List: {
            frame = option_frame(options);
            frame.aux_code_show = false;
            frame.translation_pos = false;
            frame.english_reading_ipa = false;
            frame.preedit = typed_segment(composed.text);
            frame.cursor = base::text::count_scalars(composed.text);
            frame.candidates = to_wire(std::span<const core::Candidate>(composed.candidates));
            const std::uint64_t n = composed.candidates.size();
            frame.highlight = n == 0 ? 0 : std::min<std::uint64_t>(highlight, n - 1);
            frame.page_count = 1;
            break;
        }
        case ComposedResult::Kind::Ready:
        case ComposedResult::Kind::Awaiting: {
            const QueryLayout& q = *composed.query;
            const CandidateLayout& layout = q.layout;
            const std::uint64_t page_size = layout.page_size();
            const std::uint64_t n = layout.slot_count();
            const std::uint64_t h = n == 0 ? 0 : std::min<std::uint64_t>(highlight, n - 1);
            const core::Candidate* x = layout.candidate_at(h);

            frame = option_frame(options);
            frame.preedit = q.segments;
            frame.cursor = q.cursor;
            // The highlighted candidate shows the segmentation it was made from.
            const QueryResult* used = q.result.get();
            std::optional<QueryResult> switched;
            if (used != nullptr && x != nullptr && !x->syllables.empty() && !used->paths.empty()) {
                const std::size_t best = core::engine::query::result::best_matching_path(used->paths, x);
                if (best != used->best_path) {
                    switched = *used;
                    switched->select_path(best);
                    auto items = composed::result_items(*switched);
                    frame.preedit = std::move(items.segments);
                    frame.cursor = items.cursor;
                    used = &*switched;
                }
            }
            if (used != nullptr) frame.window_preedit = composed::window_preedit(engine, *used, x, frame.preedit);

            const std::uint64_t page = h / page_size;
            std::vector<LayoutCell> slots;
            std::uint64_t first_page = page;
            if (grid_row) {
                const auto [start, end] = layout.page_window(*grid_row);
                for (std::size_t p = start; p < end; ++p) {
                    auto row = layout.page_slots(p);
                    row.resize(page_size, LayoutCell::empty());
                    slots.insert(slots.end(), row.begin(), row.end());
                }
                first_page = start;
                frame.columns = page_size;
                for (double width : layout.grid_column_widths()) frame.column_ems.push_back(static_cast<float>(width));
            } else {
                slots = layout.page_slots(page);
            }
            auto listed = composed::frame_candidates(engine, layout, slots);
            frame.candidates = std::move(listed.list);
            frame.differs = std::move(listed.differs);

            const bool hidden = options.layout == config::LayoutMode::Horizontal &&
                                options.highlight_keys != config::HighlightKeys::UpDown && !highlight_shown;
            const std::uint64_t first_slot = first_page * page_size;
            // A highlight outside the listed cells (a grid scrolled away from
            // it) is shown as none rather than as a wrapped-around number.
            if (hidden || h < first_slot || h - first_slot >= slots.size()) {
                frame.highlight = no_highlight;
            } else {
                frame.highlight = h - first_slot;
            }
            frame.page = page;
            // The layout counts its pages from its slots, which cost a pass
            // over the list; they are counted above already.
            frame.page_count = std::max<std::uint64_t>(pages_for(n, page_size), 1);
            frame.sentence = cloud_sentence;
            frame.notice = notice;
            break;
        }
    }

    frame.symbol_panel = panel_grid.has_value() && engine.panel.has_value();
    const bool translating = engine.panel && engine.panel->current_kind() == core::engine::panel::translation_kind;
    // The grid's keys act on its cells, so the cells are what is listed.
    if (frame.symbol_panel && !translating) panel::grid_frame(*panel_grid, frame);
    if (translating) {
        frame.panel_text_box = engine.composition.empty();
        const auto box = engine.panel_text_box();
        const std::string text = box ? box->text : std::string();
        frame.preedit = typed_segment(text);
        frame.cursor = base::text::count_scalars(text);
        frame.preedit_mode = config::PreeditMode::Inline;
        frame.window_preedit.reset();
    }
    return frame;
}

protocol::Frame DispatchState::reply_frame() const { return reply_from(build_frame()); }

protocol::Frame DispatchState::present_and_reply() {
    protocol::Frame frame = build_frame();
    present(frame);
    return reply_from(std::move(frame));
}

protocol::Frame DispatchState::reply_from(protocol::Frame frame) const {
    const bool panel_finished = engine.panel && engine.panel->draft().completed.has_value();
    if (selection_translation.closed() && !panel_finished && composed.has_layout() && composed.query->inline_text) {
        frame.preedit = typed_segment(*composed.query->inline_text);
        frame.cursor = composed.query->inline_cursor;
    }
    if (active_session) {
        if (auto found = sessions.find(*active_session); found != sessions.end()) {
            protocol::adapt_frame_to_protocol(frame, found->second.protocol);
        }
    }
    return frame;
}

// ---- cloud answers ----

void DispatchState::take_cloud_result() {
    if (!engine.prediction_enabled()) return;
    auto answer = core::engine::prediction::take_result(engine);
    if (!answer) return;

    if (pending_translation && pending_translation->request == answer->sequence) {
        PendingTranslation pending = std::move(*pending_translation);
        pending_translation.reset();
        const std::string_view text = answer->sentence ? base::text::trim(*answer->sentence) : std::string_view();
        if (text.empty()) {
            notice = std::string(no_translation_notice);
        } else if (pending.language == 6) {
            if (engine.set_candidate_sense(pending.candidate, text)) {
                refresh_translations(pending.candidate.text);
                notice = "已更新「" + pending.candidate.text + "」的译文";
            } else {
                notice = std::string(no_translation_notice);
            }
        } else {
            store_vietnamese_translation(pending.candidate.text, std::string(text));
            notice = "已更新「" + pending.candidate.text + "」的中文译词";
        }
        return;
    }

    if (!selection_translation.closed()) {
        if (!answer->sentence) {
            VLOG_INFO("veltrana_server::dispatch::composed::prediction", "翻译选中文字：云端没有给出译文");
            close_selection_translation();
        } else {
            selection_translation.state = SelectionTranslation::State::Text;
            selection_translation.text = std::move(*answer->sentence);
        }
        return;
    }

    if (composed.has_layout()) {
        QueryLayout& q = *composed.query;
        const bool in_time = composed.kind == ComposedResult::Kind::Awaiting && q.generation == answer->sequence;
        composed.kind = ComposedResult::Kind::Ready;
        cloud_sentence = answer->sentence;
        // A late answer or one after the user moved keeps its sentence only:
        // words appearing under the user's eyes would shift what they aimed at.
        if (!navigated && highlight < q.layout.page_size()) {
            const auto offered = cloud_candidates(answer->items);
            q.layout.set_extras(offered, in_time);
        }
    }
}

bool DispatchState::refresh_cloud_prediction() {
    if (!options.cloud_enabled || !composed.has_layout()) return false;
    QueryLayout& q = *composed.query;
    auto sent = core::engine::prediction::request_forced(engine, caret_of(surrounding_text), q.layout.list());
    if (sent) {
        composed.kind = ComposedResult::Kind::Awaiting;
        q.generation = *sent;
        return true;
    }
    composed.kind = ComposedResult::Kind::Ready;
    return false;
}

// ---- slots and commits ----

std::uint64_t DispatchState::slot_count() const {
    if (composed.kind == ComposedResult::Kind::List) return composed.candidates.size();
    if (composed.has_layout()) return composed.query->layout.slot_count();
    return 0;
}

std::optional<core::Candidate> DispatchState::candidate_at(std::uint64_t index) const {
    if (composed.kind == ComposedResult::Kind::List) {
        if (index < composed.candidates.size()) return composed.candidates[index];
        return std::nullopt;
    }
    if (composed.has_layout()) {
        if (const core::Candidate* c = composed.query->layout.candidate_at(index)) return *c;
    }
    return std::nullopt;
}

std::optional<std::string> DispatchState::commit_at(std::uint64_t index) {
    // A Vietnamese word goes into the box, not to the host; the Vietnamese
    // input rebuilds its list from the box.
    if (composed.kind == ComposedResult::Kind::List) return key::vietnamese::commit_at(*this, index);
    if (composed.has_layout()) {
        const core::Candidate* c = composed.query->layout.candidate_at(index);
        if (c == nullptr) return std::nullopt;
        const core::Candidate chosen = *c;
        return engine.commit_text(chosen);
    }
    return std::nullopt;
}

// ---- paging ----

void DispatchState::grid_to_start() {
    if (!composed.has_layout() || !grid_row || highlight == 0) return;
    highlight = 0;
    grid_row = 0;
    navigated = true;
}

bool DispatchState::can_move_page(std::int64_t count) const {
    const std::uint64_t page_size =
        composed.has_layout() ? composed.query->layout.page_size() : std::max<std::uint64_t>(options.page_size, 1);
    const std::uint64_t pages = pages_for(slot_count(), page_size);
    const auto target = static_cast<std::int64_t>(highlight / page_size) + count;
    return target >= 0 && static_cast<std::uint64_t>(target) < pages;
}

void DispatchState::move_page(std::int64_t count) {
    if (!composed.has_layout() && composed.kind != ComposedResult::Kind::List) return;
    if (composed.has_layout()) {
        const CandidateLayout& layout = composed.query->layout;
        std::optional<std::int64_t> rows;
        std::size_t first_row = 0;
        if (grid_row) {
            rows = count * static_cast<std::int64_t>(visible_rows);
            first_row = *grid_row;
        } else if (options.layout == config::LayoutMode::Horizontal && options.grid_page_keys) {
            rows = count;
            first_row = layout.first_page_index(highlight / layout.page_size());
        }
        if (rows) {
            const GridMove moved = layout.grid_move(first_row, highlight, *rows);
            if (moved.moved) {
                highlight = moved.slot;
                navigated = true;
                engine.pages = saturating_increment(engine.pages);
                grid_row = first_row;
            }
            return;
        }
    }

    const std::uint64_t slots = slot_count();
    if (slots == 0) {
        highlight = 0;
        return;
    }
    const std::uint64_t page_size =
        composed.has_layout() ? composed.query->layout.page_size() : std::max<std::uint64_t>(options.page_size, 1);
    const auto last = static_cast<std::int64_t>(pages_for(slots, page_size) - 1);
    const auto page = static_cast<std::int64_t>(highlight / page_size);
    const std::int64_t target = std::clamp(page + count, std::int64_t{0}, last);
    if (target != page) {
        navigated = true;
        engine.pages = saturating_increment(engine.pages);
    }
    highlight = std::min(slots - 1, static_cast<std::uint64_t>(target) * page_size);
}

bool DispatchState::move_in_grid(std::int64_t count) {
    const bool was_closed = !grid_row.has_value();
    if (!composed.has_layout()) return was_closed;
    const CandidateLayout& layout = composed.query->layout;
    std::size_t first_row = grid_row ? *grid_row : layout.first_page_index(highlight / layout.page_size());
    const GridMove moved = layout.grid_move(first_row, highlight, count);
    grid_row = first_row;
    if (moved.moved) {
        highlight = moved.slot;
        navigated = true;
    }
    return was_closed || moved.moved;
}

// ---- the key hint ----

bool Debounce::trigger(std::string_view seen, bool force, Clock::time_point now) {
    if (force || fired) {
        fired = true;
        deadline.reset();
        return true;
    }
    if (seen != text) {
        text = std::string(seen);
        deadline = now + key_hint_delay;
    }
    return false;
}

std::optional<ui::KeyHint> DispatchState::key_hint() {
    auto none = [this]() -> std::optional<ui::KeyHint> {
        key_hint_debounce.reset();
        return std::nullopt;
    };
    if (options.key_hint == config::KeyHintMode::Off || !selection_translation.closed() || engine.composition.empty()) {
        return none();
    }

    ui::KeyHint hint;
    hint.opacity = options.key_hint_opacity;
    hint.size = options.key_hint_size;
    bool force = false;
    if (engine.code_scheme && engine.code_scheme->name == "wubi" && engine.is_plain_composition()) {
        // The window draws the root chart itself; the hint only asks for it.
        hint.kind = ui::KeyHint::Kind::WubiRoots;
    } else if (auto spelled = engine.shuangpin_preedit()) {
        hint.kind = ui::KeyHint::Kind::Shuangpin;
        std::string_view pinyin = spelled->pinyin;
        while (!pinyin.empty()) {
            const std::size_t end = pinyin.find_first_of("' ");
            const std::string_view piece = pinyin.substr(0, end);
            if (!piece.empty()) hint.items.emplace_back(piece);
            if (end == std::string_view::npos) break;
            pinyin.remove_prefix(end + 1);
        }
        force = spelled->incomplete;
        if (engine.shuangpin_layout) hint.rows = shuangpin_key_rows(*engine.shuangpin_layout, spelled->pending_initial);
    } else {
        return none();
    }

    if (options.key_hint == config::KeyHintMode::Always) return hint;
    if (!key_hint_debounce.trigger(engine.composition.text(), force)) return std::nullopt;
    return hint;
}

// ---- the selection popup ----

void DispatchState::close_selection_translation() {
    if (selection_translation.closed()) return;
    selection_translation = SelectionTranslation{};
    composed.drop_cloud_request();
    if (engine.prediction_enabled()) engine.cancel_prediction();
    hide_windows();
}

// ---- combining key output ----

KeyHandling append_key_output(std::optional<std::string> pending, KeyHandling handling, char32_t ch) {
    // An empty pending text holds nothing to put in front, and must not turn
    // a key the host should receive into a swallowed one.
    if (!pending || pending->empty()) return handling;
    std::string text = std::move(*pending);
    switch (handling.kind) {
        case KeyHandling::Kind::Commit:
            if (handling.text) text += *handling.text;
            break;
        case KeyHandling::Kind::Keep: break;
        case KeyHandling::Kind::Pass: base::text::append_utf8(text, ch); break;
    }
    return KeyHandling::commit(std::move(text));
}

}  // namespace veltrana::server::dispatch
