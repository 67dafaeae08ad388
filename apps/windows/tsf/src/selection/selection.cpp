#include "selection/selection.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "composition/composition.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf16.hpp"

namespace veltrana::tsf {

namespace surrounding {

namespace {

bool private_scope(std::int32_t scope) {
    return std::find(private_input_scopes.begin(), private_input_scopes.end(), scope) != private_input_scopes.end();
}

}  // namespace

std::string describe_scopes(const std::vector<std::int32_t>& scopes) {
    std::string out = "[";
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("InputScope({})", scopes[i]);
    }
    out += "]";
    return out;
}

SurroundingRead read_text_before_caret(host::Edit& edit) {
    const auto scopes = edit.input_scopes();
    if (!scopes.empty()) {
        log_line(fmt::format("输入范围: {}", describe_scopes(scopes)));
        if (std::any_of(scopes.begin(), scopes.end(), private_scope)) {
            log_line("私密输入框，不读光标前文");
            return {std::nullopt, true};
        }
    }
    auto units = edit.text_before_caret(units_before_caret);
    if (!units || units->empty()) return {};
    // A read limit can split a pair: what cannot be decoded is replaced.
    std::string text = base::text::utf16_to_utf8(std::u16string_view(*units).substr(
        0, std::min(units->size(), units_before_caret)));
    if (text.empty()) return {};
    return {std::move(text), false};
}

}  // namespace surrounding

namespace selection {

namespace {

struct SelectionRead {
    std::string text;
    host::Rect rect;
};

SelectionRead read_selection(host::Host& host, host::Edit& edit) {
    // One unit more than is sent, so that a longer selection shows itself.
    auto units = edit.selection_text(max_selection_units + 1);
    if (!units) return {std::string(), composition::mouse_anchor(host)};

    SelectionRead read;
    if (auto rect = composition::anchor_from_range(host, edit, host::Extent::SelectionStart, host::Extent::Selection)) {
        read.rect = *rect;
    } else {
        log_line("候选锚点 来源=鼠标回退");
        read.rect = composition::mouse_anchor(host);
    }
    if (!units->empty() && units->size() <= max_selection_units) read.text = base::text::utf16_to_utf8(*units);
    return read;
}

void answer(CompositionState& state, std::uint64_t request, SelectionRead read) {
    if (!state.connection) return;
    const bool blank = base::text::trim(read.text).empty();
    base::Result<protocol::KeyResult, pipe::PipeError> r = protocol::KeyResult{};
    {
        auto pipe = state.connection->borrow();
        if (!pipe) return;
        r = pipe::send_selection(*pipe, request, std::move(read.text), read.rect);
    }
    if (!r) {
        log_line(fmt::format("回选区给 Server 失败: {}", r.error().to_string()));
        // A late answer would be read as the answer to the next request.
        if (r.error().missed_deadline()) state.connection->drop(r.error());
        return;
    }
    if (!blank) state.selection_pending = true;
}

}  // namespace

host::Status request_selection_read(const host::ContextPtr& context, const std::shared_ptr<CompositionState>& state,
                                    std::uint64_t request) {
    if (!context) return host::fail("no context");
    if (!state) return host::fail("no composition state");
    return context->request_edit_session(false, [state, request](host::Edit& edit) -> host::Status {
        // The read never fails its session: whatever goes wrong degrades to
        // the mouse position and an empty text, or to no answer at all.
        try {
            if (state->host == nullptr) return host::ok();
            answer(*state, request, read_selection(*state->host, edit));
        } catch (...) {
            log_line("the selection read failed inside its edit session; contained");
            return host::fail("E_FAIL");
        }
        return host::ok();
    });
}

}  // namespace selection
}  // namespace veltrana::tsf
