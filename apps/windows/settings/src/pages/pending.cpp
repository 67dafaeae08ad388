// The pages still to come show their title and a line saying so.

#include "pages/pages.hpp"

namespace veltrana::panel {

namespace {

Node pending(Ctx& c, std::string title) {
    auto line = hint_text(c, "这一页还在做。");
    if (!line) return line;
    return page_frame(c, std::move(title), *line);
}

}  // namespace

Node shortcut_page(Ctx& c, const Settings&) { return pending(c, "快捷键"); }
Node dictionaries_page(Ctx& c, const Settings&) { return pending(c, "词库"); }
Node aux_code_page(Ctx& c, const Settings&) { return pending(c, "辅码"); }
Node usage_page(Ctx& c, const Settings&) { return pending(c, "统计"); }
Node advanced_page(Ctx& c, const Settings&) { return pending(c, "高级"); }

}  // namespace veltrana::panel
