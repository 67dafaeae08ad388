/*
 * Builds test data in stages that feed each other: text rows become a container, the container is
 * compressed, and a release cuts the result into parts with a manifest that the loopback server
 * hands out. The server's URL then goes into the mirror override, through Folders or a test's own
 * environment, so that the code under test downloads from it. Requests are answered while the test
 * thread goes on, so the served files and hit counts share one mutex.
 */
#pragma once
// A download mirror on loopback for the download tests: files served by
// path, real dictionary containers built by the dictionary library, gzip
// and tar.gz archives, SHA-256 digests, and the user folders in a scratch
// folder with the mirror override pointing at the server.

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-format/file/metadata.hpp"
#include "veltrana-testing/loopback_server.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::settings::testing {

// Gives two lowercase digits per byte, high half first, so 0x0a becomes "0a" and a digest is 64
// characters long.
inline std::string sha256_hex(std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(digits[out[i] >> 4]);
        hex.push_back(digits[out[i] & 0xf]);
    }
    return hex;
}

inline std::string gzip(std::string_view bytes) {
    z_stream z{};
    // 15 asks for the largest window and the added 16 for a gzip header and trailer in place of
    // zlib's own.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream, which lets the single deflate call below
    // finish without a loop.
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    // zlib's input pointer is not const by default, but deflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts off the unused zeros. The total has to be read before deflateEnd releases the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A dictionary container of the text rows ("word\treading\tfrequency").
inline std::string dictionary_container(const std::filesystem::path& scratch, std::string_view rows,
                                        const std::string& name) {
    auto dict = dictionary::Dictionary::parse_text(rows);
    if (!dict) ADD_FAILURE() << "bad rows";
    format::file::Metadata meta;
    meta.name = name;
    meta.license = "CC0";
    meta.version = "1";
    // The container is written to a path and read back as bytes. The built file stays there
    // ("Pack" leaves "Pack.built.vt"), so pass a folder whose listing the test does not check.
    const std::filesystem::path path = scratch / (name + ".built.vt");
    if (!dict->write_container(path, meta)) ADD_FAILURE() << "cannot write " << path;
    return veltrana::testing::read_text(path);
}

// The body matters for plain files. It is not written when a link is set, and "hard" has no effect
// while the link is empty.
struct TarEntry {
    std::string name;
    std::string body;
    // Empty: a file (a folder when the name ends in "/"); else a symbolic
    // link or, with hard set, a hard link to this target.
    std::string link;
    bool hard = false;
};

inline std::string tar_gz(const std::vector<TarEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // Holds the whole compressed archive, so that must fit in 1 MiB. The uncompressed bodies may
    // be larger.
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const TarEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        // In libarchive a hard link is a regular file entry with a link target, so this case has
        // to be tested before the symbolic link.
        if (!e.link.empty() && e.hard) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.link.c_str());
        } else if (!e.link.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.c_str());
        } else if (e.name.ends_with("/")) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header holds the size and is written before the data, so it must be known
            // here.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.body.size()));
        }
        archive_write_header(a, entry);
        if (e.link.empty() && !e.body.empty()) archive_write_data(a, e.body.data(), e.body.size());
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and the end of the archive, so the byte count is final only
    // after this.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// Files by path; anything else is 404.
class Mirror {
public:
    Mirror()
        : server_([this](httplib::Server& s) {
              s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  // Counted before the lookup, so requests that end in 404 are counted too.
                  ++hits_[req.path];
                  auto it = files_.find(req.path);
                  if (it == files_.end()) {
                      res.status = 404;
                      return;
                  }
                  res.set_content(it->second, "application/octet-stream");
              });
          }) {}

    // Replaces what the path served before, and may be called while the server is running.
    void put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        // A path that was never requested gives 0.
        return hits_[path];
    }
    std::string url() const { return server_.url(); }

    // A release: the archive cut into parts, with its manifest.
    // `archive_sha` in place of the archive's own digest, when given.
    void release(const std::string& tag, const std::string& archive, std::size_t parts = 2,
                 const std::string& archive_sha = "") {
        // Rounds up so that the parts cover the whole archive: 10 bytes in 3 parts gives a step of
        // 4 and pieces of 4, 4 and 2. At least one part is required, as this divides by it.
        const std::size_t step = (archive.size() + parts - 1) / parts;
        std::string list;
        for (std::size_t i = 0; i < parts; ++i) {
            // The start is clamped because substr throws past the end. 5 bytes in 4 parts has a
            // step of 2, so the last start would be 6; it becomes 5 and the piece is empty.
            const std::string piece = archive.substr(std::min(archive.size(), i * step), step);
            const std::string name = "part." + std::to_string(i);
            put("/" + tag + "/" + name, piece);
            if (!list.empty()) list += ",";
            // Each digest is taken from the piece itself, so a replaced archive digest leaves the
            // parts matching and fails on the joined archive alone. Names and tags go into the
            // JSON unescaped and must not hold quotes.
            list += R"({"name":")" + name + R"(","bytes":)" + std::to_string(piece.size()) + R"(,"sha256":")" +
                    sha256_hex(piece) + R"("})";
        }
        put("/" + tag + "/manifest.json", R"({"tag":")" + tag + R"(","archive":{"bytes":)" +
                                               std::to_string(archive.size()) + R"(,"sha256":")" +
                                               (archive_sha.empty() ? sha256_hex(archive) : archive_sha) + R"("},"parts":[)" + list + "]}");
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> hits_;
    // Declared last so that it is built after, and destroyed before, the mutex and maps its
    // handler uses.
    veltrana::testing::LoopbackServer server_;
};

// The user folders in a scratch folder and the mirror override.
struct Folders {
    // Declared before the environment, so the folder outlives the variables that point into it.
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    explicit Folders(const std::string& mirror) {
        env.set("APPDATA", (dir / "roaming").string());
        env.set("LOCALAPPDATA", (dir / "local").string());
        env.set("VELTRANA_DOWNLOAD_MIRROR", mirror);
        // Nothing creates this folder here, so bundled files appear only if a test puts them
        // there.
        env.set("VELTRANA_RESOURCES", (dir / "resources").string());
    }
    // Must match the path the app builds from LOCALAPPDATA. The folder is named, not created.
    std::filesystem::path downloads() const { return dir / "local/Veltrana/downloads"; }
    std::filesystem::path roaming() const { return dir / "roaming/Veltrana"; }
};

}  // namespace veltrana::settings::testing
