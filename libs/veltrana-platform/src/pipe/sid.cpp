// The parts of the pipe identity that are plain data on every system: the
// binary SID and its text, the pipe's name and its protection.

#include <fmt/format.h>

#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::platform::pipe::identity {

using base::err;

namespace {

// The binary SID: revision, sub-authority count, a 48-bit big-endian
// identifier authority, then the sub-authorities as 32-bit little-endian words.
constexpr std::size_t sid_header_size = 8;
constexpr std::uint8_t sid_revision = 1;
constexpr std::size_t sid_max_sub_authorities = 15;
constexpr std::uint64_t unix_user_authority = 22;
constexpr std::uint32_t unix_user_rid = 1;

// The access mask of application packages: read and write of data, read of
// attributes and extended attributes, read control, synchronise.
constexpr std::uint32_t app_package_access = 0x12008B;

void put_u32_le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32_le(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool well_formed(const UserSid& sid) {
    const auto& b = sid.bytes;
    if (b.size() < sid_header_size || b[0] != sid_revision || b[1] > sid_max_sub_authorities) return false;
    return b.size() == sid_header_size + 4 * std::size_t{b[1]};
}

std::uint64_t authority_of(const UserSid& sid) {
    std::uint64_t a = 0;
    for (std::size_t i = 2; i < sid_header_size; ++i) a = a << 8 | sid.bytes[i];
    return a;
}

}  // namespace

UserSid sid_from_uid(std::uint32_t uid) {
    UserSid sid;
    sid.bytes = {sid_revision, 2, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(unix_user_authority)};
    put_u32_le(sid.bytes, unix_user_rid);
    put_u32_le(sid.bytes, uid);
    return sid;
}

std::optional<std::uint32_t> uid_of_sid(const UserSid& sid) {
    if (!well_formed(sid) || sid.bytes[1] != 2 || authority_of(sid) != unix_user_authority) return std::nullopt;
    if (get_u32_le(sid.bytes.data() + sid_header_size) != unix_user_rid) return std::nullopt;
    return get_u32_le(sid.bytes.data() + sid_header_size + 4);
}

base::Result<std::string, IoError> sid_to_string(const UserSid& sid) {
    if (!well_formed(sid)) return err(IoError::other("SID is invalid"));
    std::uint64_t authority = authority_of(sid);
    // The standard form writes an authority that does not fit 32 bits in hex.
    std::string out = authority >> 32 ? fmt::format("S-1-0x{:012X}", authority) : fmt::format("S-1-{}", authority);
    for (std::size_t i = 0; i < sid.bytes[1]; ++i) {
        out += fmt::format("-{}", get_u32_le(sid.bytes.data() + sid_header_size + 4 * i));
    }
    return out;
}

base::Result<std::string, IoError> pipe_name_for_session(const UserSid& sid, std::uint32_t session_id) {
    auto text = sid_to_string(sid);
    if (!text) return err(std::move(text).error());
    return fmt::format("veltrana-{}-{}", *text, session_id);
}

base::Result<std::string, IoError> pipe_security_descriptor(const UserSid& sid) {
    auto text = sid_to_string(sid);
    if (!text) return err(std::move(text).error());
    return fmt::format("O:{0}D:(A;;GA;;;{0})(A;;{1:#x};;;AC)(A;;{1:#x};;;S-1-15-2-2)S:(ML;;NW;;;LW)", *text,
                       app_package_access);
}

}  // namespace veltrana::platform::pipe::identity
