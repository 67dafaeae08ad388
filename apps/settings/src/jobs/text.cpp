/*
 * Looks up texts in the jobs catalogue, with or without arguments, and returns strings the caller
 * owns.
 */
#include "jobs/text.hpp"

namespace veltrana::settings::jobs {

std::string text(std::string_view key) {
    return std::string(tessaline::i18n::lookup_catalog_text(jobs_catalog(), key));
}

std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args) {
    return tessaline::i18n::catalog::text_with_args(jobs_catalog(), key, args);
}

}  // namespace veltrana::settings::jobs
