/*
 * Computes a 64-bit hash over bytes that arrive in pieces, and over regular files read chunk by
 * chunk. Whole 32-byte stripes feed four lanes; a shorter remainder waits in a pending buffer
 * until a later update completes it or value() folds it in. The result therefore depends on the
 * seed and the byte sequence, not on how the bytes were split between updates. value() changes no
 * state, so more updates may follow it.
 */
#include "veltrana-base/file/digest.hpp"

#include "file/open_regular.hpp"

#include <bit>
#include <cstring>
#include <memory>

namespace veltrana::base::file {

namespace {

// The words are read as little-endian, as on every machine we run on.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ULL;

// Copied with memcpy because p may have any alignment.
std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t mix(std::uint64_t lane, std::uint64_t input) {
    lane += input * prime2;
    lane = std::rotl(lane, 31);
    return lane * prime1;
}

std::uint64_t merge(std::uint64_t hash, std::uint64_t lane) {
    hash ^= mix(0, lane);
    return hash * prime1 + prime4;
}

// Files are read this many bytes at a time.
constexpr std::size_t chunk_bytes = 256 << 10;

}  // namespace

Digest::Digest(std::uint64_t seed)
    : seed_(seed), lanes_{seed + prime1 + prime2, seed + prime2, seed, seed - prime1}, pending_{} {}

void Digest::consume_stripe(const char* stripe) {
    for (int i = 0; i < 4; ++i) lanes_[i] = mix(lanes_[i], load64(stripe + 8 * i));
}

void Digest::update(std::string_view bytes) {
    total_ += bytes.size();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // A waiting partial stripe is completed first, or bytes would be hashed out of order. With 20
    // bytes pending and 50 arriving, 12 complete the stripe, the loop below takes 32, and 6 wait
    // for next time.
    if (pending_size_ > 0) {
        const std::size_t take = std::min(left, sizeof pending_ - pending_size_);
        std::memcpy(pending_ + pending_size_, p, take);
        pending_size_ += take;
        p += take;
        left -= take;
        if (pending_size_ < sizeof pending_) return;
        consume_stripe(pending_);
        pending_size_ = 0;
    }
    // Four lanes of independent multiplies: the loop runs at memory speed.
    std::uint64_t v0 = lanes_[0], v1 = lanes_[1], v2 = lanes_[2], v3 = lanes_[3];
    for (; left >= 32; p += 32, left -= 32) {
        v0 = mix(v0, load64(p));
        v1 = mix(v1, load64(p + 8));
        v2 = mix(v2, load64(p + 16));
        v3 = mix(v3, load64(p + 24));
    }
    lanes_[0] = v0, lanes_[1] = v1, lanes_[2] = v2, lanes_[3] = v3;
    // Fewer than 32 bytes are left and nothing is pending, so the tail starts at the front of the
    // buffer.
    std::memcpy(pending_, p, left);
    pending_size_ = left;
}

std::uint64_t Digest::value() const {
    std::uint64_t hash;
    // The total decides, not the pending size: after exactly 32 bytes nothing is pending, yet the
    // lanes hold data. Below 32 no stripe was consumed, so only the seed goes in.
    if (total_ >= 32) {
        hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) hash = merge(hash, lane);
    } else {
        hash = seed_ + prime5;
    }
    hash += total_;
    const char* p = pending_;
    std::size_t left = pending_size_;
    // The tail is folded in by falling widths: 15 bytes make one step of eight, one of four and
    // three single ones.
    for (; left >= 8; p += 8, left -= 8) {
        hash ^= mix(0, load64(p));
        hash = std::rotl(hash, 27) * prime1 + prime4;
    }
    if (left >= 4) {
        hash ^= std::uint64_t{load32(p)} * prime1;
        hash = std::rotl(hash, 23) * prime2 + prime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be sign-extended.
        hash ^= std::uint64_t{static_cast<unsigned char>(*p)} * prime5;
        hash = std::rotl(hash, 11) * prime1;
    }
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

std::uint64_t digest_of(std::string_view bytes) {
    Digest digest;
    digest.update(bytes);
    return digest.value();
}

Result<FileDigest, ReadError> digest_regular(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = detail::open_regular(path, max_bytes);
    if (!file) return err(std::move(file).error());
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunk_bytes);
    Digest digest;
    std::uint64_t size = 0;
    for (;;) {
        auto n = detail::read_some(*file, path, buffer.get(), chunk_bytes);
        if (!n) return err(std::move(n).error());
        if (*n == 0) break;
        // Counts the bytes actually hashed, which may differ from the size seen at opening.
        size += *n;
        // A file that grows while it is read is refused as read_regular
        // refuses it.
        if (size > max_bytes) return err(detail::too_large(path, max_bytes));
        digest.update(std::string_view(buffer.get(), *n));
    }
    return FileDigest{size, digest.value()};
}

}  // namespace veltrana::base::file
