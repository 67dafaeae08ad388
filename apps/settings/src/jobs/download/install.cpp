/*
 * Carries out a download job from manifest to installed file or model folder. run_thread calls
 * install, which checks the paths, prepares a temporary folder, has fetch_parts build the archive
 * there and then unpacks it to the target, through install_model for a model. fetch_parts joins
 * the parts in manifest order into one file and falls back from host to host for each part.
 * Progress, cancellation and the final state pass through the SharedDownload. The temporary folder
 * is removed after success and failure alike, so whatever is to be kept must have left it by then.
 */
#include "jobs/download/install.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>

#include "jobs/dict_index/index.hpp"
#include "jobs/fd.hpp"
#include "jobs/download/fetch.hpp"
#include "jobs/download/model_archive.hpp"
#include "jobs/download/sources.hpp"
#include "jobs/download/unpack.hpp"
#include "settings/text.hpp"
#include "library/files.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-format/file/metadata.hpp"
#include "veltrana-platform/fs_util.hpp"

#define LOG_TARGET "veltrana_settings::download"

namespace veltrana::settings::jobs::download {

namespace log = base::log;
using State = DownloadStatus::State;

namespace {

// Status updates within a part are at least this far apart, so small pieces do not each cause one.
constexpr auto progress_interval = std::chrono::milliseconds(100);

struct DigestDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// Returns null if either the allocation or the initialisation fails, so callers have one thing to
// check.
Digest new_sha256() {
    Digest d(EVP_MD_CTX_new());
    if (d && EVP_DigestInit_ex(d.get(), EVP_sha256(), nullptr) != 1) d.reset();
    return d;
}

// Finishing ends the context: it takes no more data until it is initialised again. The part digest
// is reset before each attempt, and the archive's digest is finished once, after the last part.
std::string finish_hex(EVP_MD_CTX* d) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(d, out, &size);
    std::string hex;
    hex_digest(std::string_view(reinterpret_cast<const char*>(out), size), hex);
    return hex;
}

DownloadStatus downloading(std::uint64_t done, std::uint64_t total) {
    DownloadStatus s;
    // A total of 0 means that no size is known yet, which shows as Connecting.
    s.state = total == 0 ? State::Connecting : State::Downloading;
    s.done = done;
    s.total = total;
    return s;
}

// A checked manifest: its reading, tag, non-empty parts and sizes that add
// up without overflowing.
std::optional<std::string> check_manifest(std::string_view body, const std::string& tag,
                                          dict_index::Manifest& out) {
    // The result follows the Accept convention: no value means accepted, a text is the reason for
    // refusal. out is written only after all checks pass, so a refused manifest from one host
    // leaves nothing behind for the next.
    auto read = dict_index::read_manifest(body);
    if (!read) return text("download.bad_manifest", {{"error", read.error()}});
    if (read->tag != tag || read->parts.empty()) return text("download.wrong_manifest");
    std::uint64_t sum = 0;
    for (const dict_index::Part& p : read->parts) {
        // Compares against the room left rather than adding first. With sum at the maximum minus
        // 10, a part of 11 bytes is refused, where the addition would have wrapped round to 0.
        if (p.bytes > std::numeric_limits<std::uint64_t>::max() - sum) return text("download.manifest_size");
        sum += p.bytes;
    }
    if (sum != read->archive.bytes) return text("download.manifest_size");
    out = std::move(*read);
    return std::nullopt;
}

// HostFailed means that another host may still deliver the part; Fatal ends the whole job, as for
// a cancel or a failed write to disk.
struct PartOutcome {
    enum class Kind : std::uint8_t { Ok, HostFailed, Fatal };
    Kind kind = Kind::Ok;
    std::string text;
};

}  // namespace

base::Result<std::filesystem::path, std::string> fetch_parts(const DownloadRequest& request,
                                                             const std::filesystem::path& temp,
                                                             SharedDownload& shared) {
    if (auto client = fetch::build_client(); !client) return base::err(std::move(client).error());
    std::vector<std::string> hosts = sources(request.dictionary_repository);
    std::vector<std::string> addresses;
    // Addresses are in the same order as hosts, so accepted->source indexes both. If hosts are A,
    // B, C and B's manifest is taken, source is 1 and the rotation gives B, C, A.
    for (const std::string& h : hosts) addresses.push_back(h + "/" + request.tag + "/manifest.json");
    dict_index::Manifest manifest;
    auto accepted = fetch::fetch_first(addresses, [&](std::string_view body, std::size_t) {
        return check_manifest(body, request.tag, manifest);
    });
    if (!accepted) return base::err(std::move(accepted).error());
    // Parts start at the host whose manifest was taken, the others following.
    std::rotate(hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(accepted->source), hosts.end());

    const std::filesystem::path archive = temp / (request.tag + ".download");
    // One descriptor serves all parts, its position moving on as they are appended. O_TRUNC drops
    // earlier content, and O_NOFOLLOW makes the open fail if the last path component is a symbolic
    // link.
    fd::Fd out(::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) return base::err(text("download.cant_write", {{"error", std::strerror(errno)}}));
    // whole runs over the joined archive, before is a copy of it from the start of the current
    // part, and part_digest covers the current part alone.
    Digest whole = new_sha256();
    Digest before = new_sha256();
    Digest part_digest = new_sha256();
    if (!whole || !before || !part_digest) {
        return base::err(text("download.cant_start", {{"error", "SHA-256 is not available"}}));
    }
    const std::uint64_t total = manifest.archive.bytes;
    // Bytes of the parts completed so far, which is also the file length and the extent of whole
    // whenever a part begins. If parts are 100 and 50 bytes and the second fails after 30, the
    // file is cut from 130 back to 100, the position returns to 100 and whole is restored. Without
    // the seek, the next host's bytes would start at 130 and leave a gap.
    std::uint64_t done = 0;
    shared.set_status(downloading(done, total));

    for (const dict_index::Part& part : manifest.parts) {
        std::string last;
        bool stored = false;
        for (const std::string& host : hosts) {
            const std::string url = host + "/" + request.tag + "/" + part.name;
            // A part that fails on one host starts over on the next: the
            // archive and its digest go back to where the part began.
            if (EVP_MD_CTX_copy_ex(before.get(), whole.get()) != 1 ||
                EVP_DigestInit_ex(part_digest.get(), EVP_sha256(), nullptr) != 1) {
                return base::err(text("download.cant_start", {{"error", "SHA-256 is not available"}}));
            }
            std::uint64_t received = 0;
            // Starts as Ok; the callback records its reason here before returning false, since the
            // stream itself only reports Stopped.
            PartOutcome outcome;
            auto noted = std::chrono::steady_clock::now();
            auto failure = fetch::stream(url, [&](std::string_view piece) {
                if (shared.cancelled()) {
                    outcome = {PartOutcome::Kind::Fatal, std::string(cancelled_text)};
                    return false;
                }
                // received never exceeds part.bytes, so the subtraction cannot wrap. For a part of
                // 1000 bytes with 900 received, a piece of 101 is refused before any of it is
                // written, which bounds the disk space a host can use.
                if (piece.size() > part.bytes - received) {
                    outcome = {PartOutcome::Kind::HostFailed, text("download.too_large")};
                    return false;
                }
                if (!fd::write_all(out.get(), piece)) {
                    outcome = {PartOutcome::Kind::Fatal, text("download.cant_write", {{"error", std::strerror(errno)}})};
                    return false;
                }
                EVP_DigestUpdate(part_digest.get(), piece.data(), piece.size());
                EVP_DigestUpdate(whole.get(), piece.data(), piece.size());
                // Moves on only after the piece is on disk and in both digests, so the three stay
                // in step.
                received += piece.size();
                const auto now = std::chrono::steady_clock::now();
                if (now - noted >= progress_interval) {
                    noted = now;
                    shared.set_status(downloading(done + received, total));
                }
                return true;
            });
            // For Stopped the callback has already set the outcome, and overwriting it would turn
            // a Fatal reason into HostFailed. Other failures come from the transfer and count
            // against the host.
            if (failure && failure->kind != fetch::Failure::Kind::Stopped) {
                outcome = {PartOutcome::Kind::HostFailed, fetch::error_text(*failure)};
            } else if (!failure && outcome.kind == PartOutcome::Kind::Ok) {
                // A transfer that curl calls successful may still be too short or have the wrong
                // content. The length is compared first, so a short part is not hashed to the end.
                if (received != part.bytes || finish_hex(part_digest.get()) != part.sha256) {
                    outcome = {PartOutcome::Kind::HostFailed, text("download.bad_checksum", {{"name", part.name}})};
                }
            }
            if (outcome.kind == PartOutcome::Kind::Ok) {
                stored = true;
                break;
            }
            if (outcome.kind == PartOutcome::Kind::Fatal) return base::err(std::move(outcome.text));
            // Back to where the part began, on disk and in the digest.
            if (EVP_MD_CTX_copy_ex(whole.get(), before.get()) != 1 ||
                ::ftruncate(out.get(), static_cast<off_t>(done)) != 0 ||
                ::lseek(out.get(), static_cast<off_t>(done), SEEK_SET) < 0) {
                return base::err(text("download.cant_write", {{"error", std::strerror(errno)}}));
            }
            // The callback sees a cancel only when bytes arrive. A host that failed without
            // sending any is caught here, before the next one is asked.
            if (shared.cancelled()) return base::err(std::string(cancelled_text));
            VLOG_WARN(LOG_TARGET, "part failed, trying the next host", log::field("url", url),
                      log::field("error", outcome.text));
            last = std::move(outcome.text);
        }
        // last is empty only when there was no host to try.
        if (!stored) return base::err(last.empty() ? text("download.unreachable") : std::move(last));
        done += part.bytes;
        shared.set_status(downloading(done, total));
    }
    // The part checksums cover each piece by itself; this one covers the joined file, including
    // the order of the parts.
    if (finish_hex(whole.get()) != manifest.archive.sha256) return base::err(text("download.bad_archive"));
    // Brings out write errors the system had delayed, before the archive is reported as complete.
    if (::fsync(out.get()) != 0) return base::err(text("download.cant_write", {{"error", std::strerror(errno)}}));
    return archive;
}

namespace {

// Unpacks inside the temporary folder and moves the model into place by rename, so the target
// never holds a half-unpacked model. An existing target is set aside first and put back if the
// move fails.
base::Result<void, std::string> install_model(const ModelPayload& payload, const std::filesystem::path& archive,
                                              const std::filesystem::path& temp, const std::filesystem::path& target) {
    const std::filesystem::path extracted = temp / "extracted";
    if (auto made = platform::fs_util::create_private_dirs(extracted); !made) {
        return base::err(text("download.cant_open", {{"error", made.error().to_string()}}));
    }
    if (auto unpacked = extract_tar_gz(archive, extracted); !unpacked) {
        return base::err(text("download.unpack_failed", {{"error", unpacked.error()}}));
    }
    const std::filesystem::path model = extracted / payload.archive_dir;
    std::error_code ec;
    // The model folder itself, not a link to one.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(model, ec)) ||
        !library::files::is_inside(model, extracted)) {
        return base::err(text("download.no_model_dir"));
    }
    // The previous model waits in the temporary folder. After success it is deleted along with
    // that folder by install.
    const std::filesystem::path old = temp / "old";
    // symlink_status does not follow links, so a link at the target counts as present even if it
    // points nowhere.
    const bool had_old = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
    if (had_old) {
        // Needed because a directory cannot be renamed onto one that is not empty.
        std::filesystem::rename(target, old, ec);
        if (ec) return base::err(text("download.cant_move_old", {{"error", ec.message()}}));
    }
    std::filesystem::rename(model, target, ec);
    if (ec) {
        const std::string first = ec.message();
        if (had_old) {
            // A separate error code keeps the restore from replacing the reason reported to the
            // user, already saved in first.
            std::error_code ignored;
            std::filesystem::rename(old, target, ignored);
        }
        return base::err(text("download.cant_install", {{"error", first}}));
    }
    return {};
}

}  // namespace

base::Result<void, std::string> install(const DownloadRequest& request, const std::filesystem::path& downloads,
                                        SharedDownload& shared) {
    // Tags and file names come from the network; whatever they say, the job
    // stays inside the downloads folder.
    const std::filesystem::path temp = temp_dir(request, downloads);
    const std::filesystem::path target = target_path(request.payload, downloads);
    // Must come before the remove_all below: temp and target derive from the request, and nothing
    // on disk may be touched until both are known to lie inside downloads.
    if (!dict_index::is_safe_name(request.tag) || !library::files::is_inside(temp, downloads) ||
        !library::files::is_inside(target, downloads)) {
        return base::err(text("download.cant_create_dir", {{"error", text("download.outside_downloads")}}));
    }
    std::error_code ignored;
    // Clears what an interrupted run left behind. Extraction creates its files with O_EXCL and
    // would fail on leftovers.
    std::filesystem::remove_all(temp, ignored);
    if (auto made = platform::fs_util::create_private_dirs(temp); !made) {
        return base::err(text("download.cant_create_dir", {{"error", made.error().to_string()}}));
    }
    // Wrapped in a lambda so that each early return still reaches the cleanup after it.
    auto result = [&]() -> base::Result<void, std::string> {
        auto archive = fetch_parts(request, temp, shared);
        if (!archive) return base::err(std::move(archive).error());
        // A fresh status, so the byte counts of the download phase are not carried into this one.
        DownloadStatus installing;
        installing.state = State::Installing;
        shared.set_status(installing);
        if (auto made = platform::fs_util::create_private_dirs(target.parent_path()); !made) {
            return base::err(text("download.cant_create_model_dir", {{"error", made.error().to_string()}}));
        }
        if (const auto* file = std::get_if<FilePayload>(&request.payload)) {
            auto unpacked = container::unpack_compressed(*archive, target, static_cast<format::file::DataKind>(file->kind));
            if (!unpacked) return base::err(text("download.unpack_failed", {{"error", unpacked.error().to_string()}}));
            return {};
        }
        // Any payload that is not a FilePayload is taken as a ModelPayload; std::get would throw
        // for anything else.
        return install_model(std::get<ModelPayload>(request.payload), *archive, temp, target);
    }();
    std::filesystem::remove_all(temp, ignored);
    return result;
}

void run_thread(const DownloadRequest& request, const std::filesystem::path& downloads,
                const std::shared_ptr<SharedDownload>& shared) {
    auto outcome = install(request, downloads, *shared);
    DownloadStatus status;
    if (outcome) {
        VLOG_INFO(LOG_TARGET, "download installed", log::field("tag", request.tag));
        status.state = State::Finished;
    } else {
        VLOG_WARN(LOG_TARGET, "download failed", log::field("tag", request.tag), log::field("error", outcome.error()));
        status.state = State::Failed;
        status.error = std::move(outcome).error();
    }
    // Set last, after install has removed its temporary folder, so whoever sees Finished or Failed
    // knows that the work on disk is over. A cancelled job also ends as Failed, with
    // cancelled_text as its error.
    shared->set_status(std::move(status));
}

}  // namespace veltrana::settings::jobs::download
