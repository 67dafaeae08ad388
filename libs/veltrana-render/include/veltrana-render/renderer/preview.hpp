#pragma once
// Preview images of a theme: a fixed sample composition that exercises most
// of what a theme styles, rendered as a full first frame at scale 2.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::render::renderer {

inline constexpr float preview_scale = 2.0f;

// Nine candidates (the first highlighted, with annotations), the
// composition "ni'hao" with the caret at its end, page 1 of 6.
RenderData preview_frame();
// The same with the cloud sentence "你好，很高兴认识你！".
RenderData preview_frame_with_cloud();
RenderItem preview_candidate(std::size_t position, std::string_view text, std::vector<AnnotationPiece> pieces,
                             bool cloud);
PreeditData preview_preedit(std::string_view text, std::size_t caret);

// The frame rendered with every animation at its start and encoded as an
// 8-bit RGBA PNG (straight alpha, shadow margins included). The error reads
// "render failed: …".
base::Result<std::string, std::string> render_window_png(RenderedWindow& window, const Renderer& renderer,
                                                          const RenderData& data, std::uint32_t layout);

}  // namespace veltrana::render::renderer
