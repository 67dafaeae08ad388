#include <array>

#include "veltrana-clipboard-sync/service.hpp"

namespace veltrana::clipboard_sync {

namespace {

struct Word {
    std::string_view chinese;
    std::string_view english;
};

constexpr std::array<Word, 12> adjectives{{
    {"坚强的", "Brave"}, {"安静的", "Quiet"}, {"闪亮的", "Shining"}, {"认真的", "Earnest"},
    {"温柔的", "Gentle"}, {"勇敢的", "Bold"}, {"害羞的", "Shy"}, {"元气的", "Lively"},
    {"迷路的", "Wandering"}, {"熬夜的", "Sleepless"}, {"倔强的", "Stubborn"}, {"自由的", "Free"},
}};

constexpr std::array<Word, 14> characters{{
    {"悟空", "Wukong"}, {"哪吒", "Nezha"}, {"木兰", "Mulan"}, {"嫦娥", "Chang'e"}, {"后羿", "Houyi"},
    {"白蛇", "Baishe"}, {"小青", "Xiaoqing"}, {"八戒", "Bajie"}, {"悟净", "Wujing"}, {"精卫", "Jingwei"},
    {"夸父", "Kuafu"}, {"女娲", "Nüwa"}, {"伏羲", "Fuxi"}, {"织女", "Zhinü"},
}};

}  // namespace

std::string default_device_name(std::uint8_t adjective, std::uint8_t name, bool chinese) {
    const Word& a = adjectives[adjective % adjectives.size()];
    const Word& c = characters[name % characters.size()];
    if (chinese) return std::string(a.chinese) + std::string(c.chinese);
    return std::string(a.english) + " " + std::string(c.english);
}

std::string short_device_id(std::string_view id) {
    if (id.size() > 4 && (static_cast<unsigned char>(id[id.size() - 4]) & 0xc0) != 0x80) {
        return std::string(id.substr(id.size() - 4));
    }
    return std::string(id);
}

}  // namespace veltrana::clipboard_sync
