#include "veltrana-platform/config/fuzzy.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::fuzzy {

namespace de = base::toml::de;

de::Read<FuzzyRules> reader(const base::toml::Node& node) {
    static constexpr std::string_view fields[] = {"z_zh",   "c_ch",   "s_sh",   "n_l",     "f_h",    "l_r",
                                                  "an_ang", "en_eng", "in_ing", "eng_ong", "custom", "custom_off"};
    return section::read<FuzzyRules>(node, {"FuzzyRules", fields},
                                     [](FuzzyRules& out, std::size_t i, const section::Node& v) {
                                         bool* const pairs[] = {&out.z_zh,   &out.c_ch,   &out.s_sh,   &out.n_l,
                                                                &out.f_h,    &out.l_r,    &out.an_ang, &out.en_eng,
                                                                &out.in_ing, &out.eng_ong};
                                         if (i < std::size(pairs)) return de::assign(*pairs[i], de::read_bool(v));
                                         return de::assign(i == 10 ? out.custom : out.custom_off, section::texts(v));
                                     });
}

}  // namespace veltrana::platform::config::fuzzy
