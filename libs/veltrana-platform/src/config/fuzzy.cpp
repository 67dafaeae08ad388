/*
 * Turns a config table into FuzzyRules by handing section::read a callback that stores each value
 * by its position in field_names.
 */
#include "veltrana-platform/config/fuzzy.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::fuzzy {

namespace de = base::toml::de;

de::Read<FuzzyRules> reader(const base::toml::Node& node) {
    return section::read<FuzzyRules>(node, {"FuzzyRules", field_names},
                                     [](FuzzyRules& out, std::size_t i, const section::Node& v) {
                                         bool* const pairs[] = {&out.z_zh,   &out.c_ch,   &out.s_sh,   &out.n_l,
                                                                &out.f_h,    &out.l_r,    &out.an_ang, &out.en_eng,
                                                                &out.in_ing, &out.eng_ong};
                                         // Positions 0 to 9 index the flags, 10 is custom, and a
                                         // higher one falls to custom_off, so this array must keep
                                         // the order of field_names.
                                         if (i < std::size(pairs)) return de::assign(*pairs[i], de::read_bool(v));
                                         return de::assign(i == 10 ? out.custom : out.custom_off, section::texts(v));
                                     });
}

}  // namespace veltrana::platform::config::fuzzy
