#include "veltrana-core/sentence/frames.hpp"

#include <algorithm>
#include <array>

namespace veltrana::core::sentence::frames {

namespace {

struct Frame {
    std::string_view opener;
    std::string_view closer;
    double bonus = 0.0;
};

// The bonuses were set on the whole development set. 当 and 每当 open a
// time clause nearly always; 在 opens one far less often than a place (在 …
// 中, 在 … 上), hence its smaller share.
// 是 … 的 frames what it stresses (这本书是我的, 是谁让你来的): the 的 that
// closes it is no 得, however well 得 would lead into the next word (a
// plateau from 1.0 to 2.0).
constexpr std::array<Frame, 4> frames = {{
    {"当", "时", 3.0},
    {"每当", "时", 3.0},
    {"在", "时", 1.0},
    {"是", "的", 1.5},
}};

}  // namespace

bool closes_frame(std::string_view word) {
    return std::any_of(frames.begin(), frames.end(), [&](const Frame& f) { return f.closer == word; });
}

double frame_bonus(std::span<const std::string_view> earlier, std::string_view word) {
    double best = 0.0;
    for (const Frame& f : frames) {
        if (f.closer != word || f.bonus <= best) continue;
        if (std::find(earlier.begin(), earlier.end(), f.opener) != earlier.end()) best = f.bonus;
    }
    return best;
}

}  // namespace veltrana::core::sentence::frames
