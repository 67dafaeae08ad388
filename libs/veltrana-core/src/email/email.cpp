/*
 * Completes the domain of an e-mail address at the end of the given text. The last '@' splits the
 * text; what follows must look like the start of a domain, and what precedes it must end in a
 * usable local part. Each listed domain that continues the typed letters then yields its missing
 * end, in list order. Text that fails a check gives an empty vector.
 */
#include "veltrana-core/email/email.hpp"

#include "veltrana-base/text/case.hpp"

#include <algorithm>

namespace veltrana::core::email {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_local_char(char c) { return is_alnum(c) || c == '%' || c == '+' || c == '-' || c == '.' || c == '_'; }

bool is_domain_char(char c) { return is_alnum(c) || c == '-' || c == '.'; }

}  // namespace

std::vector<EmailCompletion> complete(std::string_view text) {
    std::vector<EmailCompletion> out;
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos) return out;
    const std::string_view domain_part = text.substr(at + 1);
    // all_of holds for an empty range, so text ending in '@' passes and is offered the listed
    // domains in full.
    if (!std::all_of(domain_part.begin(), domain_part.end(), is_domain_char)) return out;

    // Local-part characters are ASCII, so walking bytes backwards stops at
    // the first byte of anything else (a Chinese character, a space).
    std::size_t start = at;
    while (start > 0 && at - start <= max_local_part && is_local_char(text[start - 1])) --start;
    const std::string_view local = text.substr(start, at - start);
    // The walk may take max_local_part + 1 characters, one more than allowed, which lets this test
    // tell an overlong local part from one that just fits.
    if (local.empty() || local.size() > max_local_part) return out;
    if (!std::any_of(local.begin(), local.end(), is_alnum)) return out;
    // Rejects a second '@' right before the local part, as in "a@b@".
    if (start > 0 && text[start - 1] == '@') return out;

    const std::string typed_domain = base::text::to_ascii_lower(domain_part);
    for (std::string_view domain : mail_domains) {
        // The strict comparison leaves out a domain typed in full, which has nothing to add. With
        // "example.com" in the list, "EX" is lowered to "ex" and gives "ample.com".
        if (typed_domain.size() < domain.size() && domain.starts_with(typed_domain)) {
            out.push_back({std::string(domain.substr(typed_domain.size())), std::string(domain)});
        }
    }
    return out;
}

}  // namespace veltrana::core::email
