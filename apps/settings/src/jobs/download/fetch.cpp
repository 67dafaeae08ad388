/*
 * Runs HTTP transfers through libcurl in two shapes that share one handle setup: small bodies
 * collected in memory from several addresses at once, and a single body passed on piece by piece.
 * A Transfer carries a request's address, buffers and stop flags; make_easy ties it to a curl
 * handle, on_write fills or forwards it, and failure_of turns curl's code and the flags into a
 * Failure. fetch_first drives its handles together until accept takes a body, while stream blocks
 * on one handle. Both run global_init and check the address before making a handle.
 */
#include "jobs/download/fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "jobs/download/sources.hpp"
#include "settings/text.hpp"
#include "settings/version.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_settings::download"

namespace veltrana::settings::jobs::download::fetch {

namespace log = base::log;

namespace {

constexpr long connect_timeout_s = 15;
constexpr long read_timeout_s = 30;
constexpr long max_redirects = 10;

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// The first caller runs curl's global setup while concurrent callers wait in call_once. The result
// is kept for the life of the process, so a failed start is not tried again.
bool global_init() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return code == CURLE_OK;
}

const std::string& user_agent() {
    static const std::string agent = "veltrana/" + std::string(app_version);
    return agent;
}

// What one transfer collects: the body (small files) or a forwarder
// (streams), and why the write callback stopped it.
struct Transfer {
    std::string url;
    std::size_t source = 0;
    std::string body;
    // Used only when forward is null; a forwarded stream has no size limit here.
    std::size_t cap = 0;
    const OnData* forward = nullptr;
    bool too_large = false;
    bool stopped = false;
    // curl writes its message here during the transfer, so the Transfer must stay at one address
    // and outlive its handle.
    char error[CURL_ERROR_SIZE] = {};
};

// Returning a count other than the one offered makes curl abort with a write error. The flag set
// just before tells failure_of why.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->forward) {
        if (!(*t->forward)(std::string_view(data, n))) {
            t->stopped = true;
            return 0;
        }
        return n;
    }
    // Reading ends at the first byte past the cap.
    if (n > t->cap - t->body.size()) {
        t->too_large = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

// The handle keeps pointers to t itself and to its error buffer, so t must not move or be freed
// while the handle exists. Returns an empty pointer if curl cannot create a handle.
Easy make_easy(Transfer& t) {
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    // Keeps curl from using signals for its timeouts, which would not work reliably in a process
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, t.url.starts_with("http://") ? "http" : "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, max_redirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
    // No byte for 30 seconds ends the transfer as timed out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, read_timeout_s);
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent().c_str());
    // A client or server error status ends the transfer before its body.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Lets curl give up early when the server announces a length above the cap; on_write catches
    // bodies whose length was not announced.
    if (!t.forward) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
    return easy;
}

// The flags are looked at before the general codes: a stop by on_write reaches curl as a plain
// write error and would otherwise end up as Network.
Failure failure_of(CURL* c, CURLcode code, const Transfer& t) {
    Failure f;
    // The handle's own buffer has the more specific text; curl leaves it empty for some errors,
    // and the generic text for the code then stands in.
    f.message = t.error[0] ? t.error : curl_easy_strerror(code);
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        f.kind = Failure::Kind::TooLarge;
    } else if (t.stopped) {
        f.kind = Failure::Kind::Stopped;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        f.kind = Failure::Kind::Timeout;
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        f.kind = Failure::Kind::Status;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
        f.kind = Failure::Kind::Unreachable;
    } else {
        f.kind = Failure::Kind::Network;
    }
    return f;
}

std::optional<Failure> refused(const std::string& url) {
    if (allowed_address(url)) return std::nullopt;
    // The kind is Network because error_text shows the message for that kind, so the reason
    // reaches the user.
    return Failure{Failure::Kind::Network, 0, "plain http is only used for this computer"};
}

}  // namespace

std::string error_text(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::Timeout: return text("download.timeout");
        case Failure::Kind::Status: return text("download.status", {{"status", failure.status}});
        case Failure::Kind::Unreachable: return text("download.unreachable");
        case Failure::Kind::TooLarge: return text("download.manifest_too_large");
        case Failure::Kind::Network:
        // Both kinds leave the switch and share the text below, which carries the failure's
        // message.
        case Failure::Kind::Stopped: break;
    }
    return text("download.network", {{"error", failure.message}});
}

base::Result<void, std::string> build_client() {
    if (!global_init()) return base::err(text("download.cant_start", {{"error", "libcurl did not start"}}));
    // The handle is made only to prove that one can be made, and is freed on return.
    Easy probe(curl_easy_init());
    if (!probe) return base::err(text("download.cant_start", {{"error", "cannot create an HTTP handle"}}));
    return {};
}

base::Result<std::string, std::string> fetch_manifest(const std::string& url) {
    // This accept takes any body, so the single address either answers or its failure text comes
    // back.
    auto got = fetch_first({url}, [](std::string_view, std::size_t) { return std::optional<std::string>(); });
    if (!got) return base::err(std::move(got).error());
    return std::move(got->body);
}

base::Result<Accepted, std::string> fetch_first(const std::vector<std::string>& urls, const Accept& accept) {
    // Stands until a real failure replaces it, so it is also the answer for an empty list or when
    // the loop breaks before any failure was noted.
    std::string last = text("download.unreachable");
    if (urls.empty()) return base::err(std::move(last));
    if (!global_init()) return base::err(text("download.cant_start", {{"error", "libcurl did not start"}}));
    struct MultiDeleter {
        void operator()(CURLM* m) const { curl_multi_cleanup(m); }
    };
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) return base::err(text("download.cant_start", {{"error", "cannot create an HTTP handle"}}));
    // Declared before easies, so the handles are freed first and never outlive the buffers they
    // point to. Each Transfer has its own allocation because growing the vector must not move it.
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::vector<Easy> easies;
    // Handles leave the multi handle before either is freed.
    struct Detach {
        CURLM* m;
        std::vector<Easy>* easies;
        ~Detach() {
            for (Easy& e : *easies) {
                if (e) curl_multi_remove_handle(m, e.get());
            }
        }
    } detach{multi.get(), &easies};
    auto note_failure = [&](const std::string& url, std::string error) {
        VLOG_WARN(LOG_TARGET, "small file not fetched", log::field("url", url), log::field("error", error));
        last = std::move(error);
    };
    // Counts the handles added and not yet reported done. Addresses skipped in the loop below are
    // noted as failures and never counted.
    std::size_t pending = 0;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto t = std::make_unique<Transfer>();
        t->url = urls[i];
        // The position in urls, not in transfers: if urls[0] is refused, the first Transfer stored
        // has source 1.
        t->source = i;
        t->cap = max_small_file;
        if (auto no = refused(t->url)) {
            note_failure(t->url, error_text(*no));
            continue;
        }
        Easy easy = make_easy(*t);
        if (!easy) {
            note_failure(t->url, text("download.cant_start", {{"error", "cannot create an HTTP handle"}}));
            continue;
        }
        // Leads from a finished message back to its Transfer, since messages arrive in order of
        // completion.
        curl_easy_setopt(easy.get(), CURLOPT_PRIVATE, t.get());
        if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
            // The handle never joined the multi handle, so it stays out of easies and Detach does
            // not touch it.
            note_failure(t->url, text("download.cant_start", {{"error", "cannot start the request"}}));
            continue;
        }
        easies.push_back(std::move(easy));
        transfers.push_back(std::move(t));
        ++pending;
    }
    while (pending > 0) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            --pending;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            const CURLcode code = msg->data.result;
            if (code != CURLE_OK || t->too_large) {
                note_failure(t->url, error_text(failure_of(msg->easy_handle, code, *t)));
                continue;
            }
            // Runs on the calling thread, one body at a time, so accept may write to captured
            // variables without locking.
            if (auto rejected = accept(t->body, t->source)) {
                note_failure(t->url, std::move(*rejected));
                continue;
            }
            // Returning here abandons the transfers still running: Detach removes their handles,
            // then they are freed.
            return Accepted{t->source, std::move(t->body)};
        }
        if (pending == 0) break;
        // Sleeps until a socket is ready or one second has passed, whichever comes first, instead
        // of spinning on curl_multi_perform.
        if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    return base::err(std::move(last));
}

base::Result<Accepted, std::string> fetch_first_blocking(const std::vector<std::string>& urls, const Accept& accept) {
    if (auto client = build_client(); !client) return base::err(std::move(client).error());
    return fetch_first(urls, accept);
}

std::optional<Failure> stream(const std::string& url, const OnData& on_data) {
    if (auto no = refused(url)) return no;
    if (!global_init()) return Failure{Failure::Kind::Network, 0, "libcurl did not start"};
    // Declared before the handle so that it is destroyed after it. on_data is held by pointer,
    // which is enough because the transfer ends before this call returns.
    Transfer t;
    t.url = url;
    t.forward = &on_data;
    Easy easy = make_easy(t);
    if (!easy) return Failure{Failure::Kind::Network, 0, "cannot create an HTTP handle"};
    const CURLcode code = curl_easy_perform(easy.get());
    if (code == CURLE_OK) return std::nullopt;
    return failure_of(easy.get(), code, t);
}

}  // namespace veltrana::settings::jobs::download::fetch
