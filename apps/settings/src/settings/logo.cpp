#include "settings/logo.hpp"

#include <string_view>

#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_settings::settings"

namespace veltrana::settings {

namespace {

// A tall stem with five leaves: a tree on the mountain, where the name's
// bird comes to rest. Five light paths and one dark one.
constexpr std::string_view logo_svg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="331 29 362 966"><path fill="#336F33" d="M498 250C494 480 488 760 470 995H554C536 760 530 480 526 250Z"/><path fill="#94BE52" d="M512 29C602 118 640 214 512 318C384 214 422 118 512 29Z"/><path fill="#94BE52" d="M506 392C430 330 350 352 331 448C410 508 476 486 506 392Z"/><path fill="#94BE52" d="M518 392C594 330 674 352 693 448C614 508 548 486 518 392Z"/><path fill="#94BE52" d="M502 606C418 548 340 578 331 682C414 734 480 704 502 606Z"/><path fill="#94BE52" d="M522 606C606 548 684 578 693 682C610 734 544 704 522 606Z"/></svg>)svg";

}  // namespace

std::shared_ptr<const tessaline::SvgImage> parse_logo() {
    auto parsed = tessaline::SvgImage::parse(logo_svg);
    if (!parsed) {
        VLOG_WARN(LOG_TARGET, "logo 解析失败", base::log::field("error", parsed.error().message));
        return nullptr;
    }
    return std::move(*parsed);
}

}  // namespace veltrana::settings
