/*
 * Decompresses a gzip file into a working file and swaps that in for the target once it has passed
 * every step. unpack_compressed sets the order: test the first two bytes, inflate under a size
 * cap, sync and close, open the result as a container, rename. inflate_into decodes through two
 * fixed buffers, so memory use does not grow with the file. Once the working path is known, errors
 * leave through the fail lambda, which deletes the working file.
 */
#include "jobs/download/unpack.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <system_error>

#include "jobs/fd.hpp"
#include "veltrana-format/file.hpp"

namespace veltrana::settings::container {

namespace file = format::file;
using jobs::fd::Fd;

namespace {

constexpr std::size_t buffer_bytes = 8 * 1024;

// errno has to be read before another call changes it. As an argument of fail this is evaluated
// before fail removes the working file.
file::FormatError io_now() { return file::FormatError::io_errno(errno); }

file::FormatError io_text(std::string text) {
    return file::FormatError::io(file::FormatError::IoKind::Other, std::move(text));
}

int open_source(const std::filesystem::path& source) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal device from becoming the controlling one.
    return ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Decodes the gzip data of `in` into `out`, producing at most limit + 1
// bytes; the number produced. Concatenated members decode one after another,
// as gzip does.
base::Result<std::uint64_t, file::FormatError> inflate_into(int in, int out, std::uint64_t limit) {
    z_stream z{};
    // 15 is the largest window size; adding 16 makes zlib accept only the gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return base::err(io_text("cannot start the gzip decoder"));
    // Frees the decoder on each of the returns below.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    std::array<unsigned char, buffer_bytes> input{};
    std::array<unsigned char, buffer_bytes> output{};
    std::uint64_t produced = 0;
    // One byte over the limit is enough to prove the data too large: with a limit of 10, decoding
    // stops at byte 11, while exactly 10 bytes pass.
    const std::uint64_t most = limit + 1;
    bool in_member = false;
    bool at_eof = false;
    for (;;) {
        if (z.avail_in == 0 && !at_eof) {
            const ssize_t n = jobs::fd::read_full(in, reinterpret_cast<char*>(input.data()), input.size());
            if (n < 0) return base::err(io_now());
            if (n == 0) at_eof = true;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
        }
        if (z.avail_in == 0 && at_eof) {
            // Input may end only between members; inside one it means that the file was cut off.
            if (in_member) return base::err(io_text("unexpected end of the gzip data"));
            return produced;
        }
        // Caps the last round: with 3 bytes left up to most, inflate gets room for 3 and not for a
        // full buffer.
        const std::uint64_t room = std::min<std::uint64_t>(output.size(), most - produced);
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(room);
        in_member = true;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            return base::err(io_text(std::string("corrupt gzip data: ") + (z.msg ? z.msg : "unknown error")));
        }
        const std::size_t made = static_cast<std::size_t>(room - z.avail_out);
        if (made > 0 && !jobs::fd::write_all(out, std::string_view(reinterpret_cast<const char*>(output.data()), made))) return base::err(io_now());
        produced += made;
        if (produced >= most) return produced;
        if (rc == Z_STREAM_END) {
            in_member = false;
            // inflateReset keeps the unread input, so the next round parses it as a further
            // member. Trailing bytes that are no gzip member therefore end in an error.
            if (inflateReset(&z) != Z_OK) return base::err(io_text("cannot restart the gzip decoder"));
        } else if (rc == Z_BUF_ERROR && z.avail_in != 0 && made == 0) {
            // There was input and room, yet nothing came out and no progress was possible; another
            // round would only repeat this.
            return base::err(io_text("corrupt gzip data"));
        }
    }
}

}  // namespace

std::filesystem::path working_path(const std::filesystem::path& target) {
    std::filesystem::path out = target;
    // A name without an extension gains one too: words becomes words.vt.part.
    out.replace_extension("vt.part");
    return out;
}

base::Result<file::Metadata, file::FormatError> unpack_compressed(const std::filesystem::path& source,
                                                                  const std::filesystem::path& target,
                                                                  file::DataKind expected, std::uint64_t limit) {
    {
        // This test has its own descriptor and runs before the working file is created; the second
        // open below starts at byte 0 again.
        Fd in(open_source(source));
        if (in.get() < 0) return base::err(io_now());
        std::array<unsigned char, 2> magic{};
        const ssize_t n = jobs::fd::read_full(in.get(), reinterpret_cast<char*>(magic.data()), magic.size());
        if (n < 0) return base::err(io_now());
        if (n < 2) return base::err(io_text("failed to fill whole buffer"));
        if (magic[0] != 0x1f || magic[1] != 0x8b) return base::err(file::FormatError::unknown_compression());
    }
    const std::filesystem::path working = working_path(target);
    auto fail = [&](file::FormatError e) -> base::Result<file::Metadata, file::FormatError> {
        std::error_code ignored;
        std::filesystem::remove(working, ignored);
        return base::err(std::move(e));
    };
    {
        Fd in(open_source(source));
        if (in.get() < 0) return fail(io_now());
        // O_NOFOLLOW: a link planted under the working name is not written through.
        Fd out(::open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.get() < 0) return fail(io_now());
        auto produced = inflate_into(in.get(), out.get(), limit);
        if (!produced) return fail(std::move(produced).error());
        if (*produced > limit) return fail(file::FormatError::unpacked_too_large());
        // The sync comes before the rename, so that the target's name does not come to stand for
        // data that a crash could still lose. A failed close counts as a failed write.
        if (::fsync(out.get()) != 0 || out.close_checked() != 0) return fail(io_now());
    }
    file::Metadata metadata;
    {
        auto opened = file::Container::open(working, expected);
        if (!opened) return fail(std::move(opened).error());
        metadata = opened->metadata();
    }
    std::error_code ec;
    // Both names are in one folder, so the rename replaces an existing target in a single step.
    std::filesystem::rename(working, target, ec);
    if (ec) return fail(file::FormatError::io_errno(ec.value()));
    return metadata;
}

}  // namespace veltrana::settings::container
