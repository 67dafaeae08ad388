/*
 * Makes sample window contents and turns window contents into PNG bytes. preview_frame assembles a
 * fixed page of nine candidates, and preview_frame_with_cloud adds a sentence to the same page.
 * render_window_png passes its data through render_window and encode_frame_png and folds the
 * failures of both into one error string.
 */
#include "veltrana-render/renderer/preview.hpp"

#include <chrono>


namespace veltrana::render::renderer {

using theme::ToneFilter;

RenderItem preview_candidate(std::size_t position, std::string_view text, std::vector<AnnotationPiece> pieces,
                             bool cloud) {
    RenderItem item;
    // Positions count from 0 but labels from 1, so position 0 is labelled "1" and position 8 is
    // labelled "9".
    item.label = std::to_string(position + 1);
    item.text = std::string(text);
    item.pieces = std::move(pieces);
    item.cloud = cloud;
    return item;
}

PreeditData preview_preedit(std::string_view text, std::size_t caret) {
    return PreeditData{{PreeditSegment{std::string(text), PreeditKind::Typed}}, caret};
}

RenderData preview_frame() {
    RenderData d;
    d.highlight = 0;
    const auto pos = ToneFilter::Pos, gloss = ToneFilter::Gloss, fresh = ToneFilter::Fresh,
               sep = ToneFilter::Separator;
    d.items = {
        preview_candidate(0, "你好", {{"int. ", pos}, {"hello", gloss}, {" · ", sep}, {"int. ", pos}, {"hi", gloss}}, false),
        preview_candidate(1, "👋", {{"你好", gloss}}, false),
        preview_candidate(2, "你好好", {}, false),
        preview_candidate(3, "你好像", {{"phr. ", pos}, {"you seem", fresh}}, false),
        preview_candidate(4, "你好久", {}, false),
        preview_candidate(5, "你好看", {}, false),
        preview_candidate(6, "你哈", {}, false),
        preview_candidate(7, "你换",
                          {{"phr. ", pos}, {"you change", fresh}, {" · ", sep}, {"phr. ", pos}, {"you swap", fresh}},
                          false),
        preview_candidate(8, "你会", {{"phr. ", pos}, {"you will", fresh}}, false),
    };
    // The caret counts characters, and "ni'hao" has six, so 6 puts it after the last letter.
    d.preedit = preview_preedit("ni'hao", 6);
    d.page_text = "1/6";
    d.has_next_page = true;
    return d;
}

RenderData preview_frame_with_cloud() {
    RenderData d = preview_frame();
    d.sentence = "你好，很高兴认识你！";
    return d;
}

base::Result<std::string, std::string> render_window_png(RenderedWindow& window, const Renderer& renderer,
                                                          const RenderData& data, std::uint32_t layout) {
    // The window may have drawn other data before, so its animation state is reset first;
    // otherwise an earlier frame could influence this still picture.
    window.stop_animations();
    auto frame = render_window(window, data, layout, renderer, preview_scale, std::chrono::steady_clock::now());
    if (!frame) return base::err("render failed: " + frame.error().describe());
    std::string png = encode_frame_png(*frame);
    // encode_frame_png reports failure as an empty string, which is turned into an error here so
    // that callers never write an empty file as a picture.
    if (png.empty()) return base::err(std::string("render failed: the PNG encoder refused the image"));
    return png;
}

}  // namespace veltrana::render::renderer
