#include "veltrana-platform/scheme/dictionary_kinds.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "scheme/installed.hpp"

namespace veltrana::platform::scheme {

using base::err;

namespace {

// Reads up to `size` bytes from the start of the file, retrying interrupted
// reads; fewer only at the end of the file. None when it cannot be opened
// or read.
std::optional<std::string> read_prefix(const std::filesystem::path& path, std::size_t size,
                                       char stop = '\0', bool use_stop = false) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[8192];
    bool ok = true;
    while (out.size() < size) {
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (use_stop && out.find(stop, out.size() - static_cast<std::size_t>(n)) != std::string::npos) break;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return out;
}

// A first line longer than this cannot be a header; reading stops there.
constexpr std::size_t header_line_limit = 64 * 1024;

// a-t count from the start, u-z from the end (z the last).
std::optional<int> rule_index(char c, char first) {
    int i = c - first;
    if (i < 0 || i >= 26) return std::nullopt;
    return i < 20 ? i : i - 26;
}

}  // namespace

bool DictionaryKinds::is_container_file(const std::filesystem::path& path) const {
    auto head = read_prefix(path, container_magic.size());
    return head && *head == container_magic;
}

std::optional<std::string> DictionaryKinds::header_scheme(const std::filesystem::path& path) const {
    auto head = read_prefix(path, header_line_limit, '\n', true);
    if (!head) return std::nullopt;
    std::string_view line(*head);
    line = line.substr(0, line.find('\n'));
    if (!base::text::is_valid_utf8(line)) return std::nullopt;
    line = base::text::trim(line);
    constexpr std::string_view marker = "# scheme:";
    if (!line.starts_with(marker)) return std::string("wubi86");
    return std::string(base::text::trim(line.substr(marker.size())));
}

std::optional<WordRule> DictionaryKinds::parse_word_rule(std::string_view text) const {
    text = base::text::trim(text);
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    WordRule rule;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto character = rule_index(text[i], 'A');
        auto letter = rule_index(text[i + 1], 'a');
        if (!character || !letter) return std::nullopt;
        rule.push_back({*character, *letter});
    }
    return rule;
}

Opened<Dictionary> DictionaryKinds::open_dictionary(const std::filesystem::path&) const {
    return err(std::string(not_installed));
}
Opened<Dictionary> DictionaryKinds::parse_dictionary(std::string_view) const { return err(std::string(not_installed)); }
Opened<WordList> DictionaryKinds::open_word_list(const std::filesystem::path&) const {
    return err(std::string(not_installed));
}
Opened<WordList> DictionaryKinds::parse_word_list(std::string_view) const { return err(std::string(not_installed)); }
Opened<Container> DictionaryKinds::open_container(const std::filesystem::path&, std::uint16_t) const {
    return err(std::string(not_installed));
}
Opened<CodeTable> DictionaryKinds::parse_code_table(std::string_view) const { return err(std::string(not_installed)); }
Opened<AuxCodeTable> DictionaryKinds::open_aux_table(const std::filesystem::path&) const {
    return err(std::string(not_installed));
}
Opened<AuxCodeTable> DictionaryKinds::load_aux_table(std::string_view) const {
    return err(std::string(not_installed));
}

namespace {

Installed<DictionaryKinds>& installed_kinds() {
    static Installed<DictionaryKinds> kinds;
    return kinds;
}

}  // namespace

std::shared_ptr<const DictionaryKinds> dictionary_kinds() { return installed_kinds().get(); }

std::shared_ptr<const DictionaryKinds> install_dictionary_kinds(std::shared_ptr<const DictionaryKinds> kinds) {
    return installed_kinds().install(std::move(kinds));
}

}  // namespace veltrana::platform::scheme
