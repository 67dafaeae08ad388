/*
 * Performs one blocking HTTP exchange at a time through a transfer library loaded at run time, and
 * answers questions about where a URL leads. `send` obtains the shared function table, builds a
 * fresh handle and header list, sets the options and runs the transfer, while `write_body`
 * collects the answer in a `Sink` on the stack of `send`. The function table is the only state
 * shared between calls. The URL helpers stand apart from the transfer: `may_carry_secret` builds
 * on `is_loopback_url`, which builds on `url_host`.
 */
#include "veltrana-platform/net/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "veltrana-base/system/shared_library.hpp"
#include "veltrana-base/text/case.hpp"

namespace veltrana::platform::net {

namespace {

// The transfer library's functions. It is loaded on the first exchange, not
// linked: it brings some two dozen TLS, Kerberos and LDAP libraries with it,
// which a process that never speaks HTTP (the engine with the cloud off)
// would otherwise map, relocate and keep resident from its start.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

using LoadedCurl = base::system::BoundLibrary<Curl>;

LoadedCurl load_curl() {
    // When binding fails, `api` stays empty and `failure` holds the text that `send` hands to its
    // caller.
    LoadedCurl loaded = base::system::bind_library<Curl>(
        "libcurl.so.4", "the HTTP library", [](const base::system::SharedLibrary& library, Curl& c, std::string& missing) {
            c.global_init = library.function<decltype(c.global_init)>("curl_global_init", missing);
            c.easy_init = library.function<decltype(c.easy_init)>("curl_easy_init", missing);
            c.easy_cleanup = library.function<decltype(c.easy_cleanup)>("curl_easy_cleanup", missing);
            c.easy_setopt = library.function<decltype(c.easy_setopt)>("curl_easy_setopt", missing);
            c.easy_perform = library.function<decltype(c.easy_perform)>("curl_easy_perform", missing);
            c.easy_getinfo = library.function<decltype(c.easy_getinfo)>("curl_easy_getinfo", missing);
            c.easy_strerror = library.function<decltype(c.easy_strerror)>("curl_easy_strerror", missing);
            c.slist_append = library.function<decltype(c.slist_append)>("curl_slist_append", missing);
            c.slist_free_all = library.function<decltype(c.slist_free_all)>("curl_slist_free_all", missing);
        });
    // Once per process, before any handle, as the library asks.
    if (loaded.api) loaded.api->global_init(CURL_GLOBAL_DEFAULT);
    return loaded;
}

const LoadedCurl& curl_library() {
    // A static local is initialised once even when several threads arrive together, which also
    // keeps the global initialisation to a single call. A failed load is kept too, so later
    // exchanges fail at once without another attempt.
    static const LoadedCurl loaded = load_curl();
    return loaded;
}

// Borrowed by the transfer through a raw pointer, so it and the string behind `out` must outlive
// `easy_perform`.
struct Sink {
    std::string* out;
    std::size_t cap;
    bool too_large = false;
};

// Counting the bytes as they arrive, so an answer past the cap stops the
// transfer instead of filling memory.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // The check comes before the append, so `out` never grows past the cap. With a cap of 10 and 8
    // bytes held, a piece of 2 is taken and a piece of 3 is refused whole.
    if (sink->out->size() + n > sink->cap) {
        sink->too_large = true;
        // Returning a count other than `n` makes the library abort the transfer with a write
        // error; the flag tells `send` the real cause.
        return 0;
    }
    sink->out->append(data, n);
    return n;
}

// The deleters carry the function table because the library's functions are known only as loaded
// pointers.
struct EasyDeleter {
    const Curl* api;
    void operator()(CURL* curl) const { api->easy_cleanup(curl); }
};
struct ListDeleter {
    const Curl* api;
    void operator()(curl_slist* list) const { api->slist_free_all(list); }
};

}  // namespace

// The result is a view into `url` and lives no longer than that text. It is empty when there is no
// scheme or a bracket is left open.
std::string_view url_host(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    // An IPv6 host contains colons itself, so it is taken from between the brackets: `[::1]:8080`
    // gives `::1`, where the port cut below would leave only `[`.
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

// The comparison is case-sensitive; `may_carry_secret` passes text already in lower case.
bool is_loopback_url(std::string_view url) {
    const std::string_view host = url_host(url);
    if (host == "localhost" || host == "::1") return true;
    if (!host.starts_with("127.")) return false;
    // Four dotted decimal parts, as a numeric address is written.
    int parts = 1;
    for (char c : host) {
        if (c == '.') {
            ++parts;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return parts == 4;
}

bool may_carry_secret(std::string_view url) {
    const std::string lower = base::text::to_ascii_lower(url);
    if (lower.starts_with("https://")) return true;
    return lower.starts_with("http://") && is_loopback_url(lower);
}

// Only a failed exchange is an error here. A reply with status 404 or 500 is a completed transfer
// and returns as a response, so callers must look at `status`.
base::Result<HttpResponse, HttpError> send(const HttpRequest& request) {
    const LoadedCurl& loaded = curl_library();
    if (!loaded.api) return base::err(HttpError{HttpError::Kind::Transport, loaded.failure});
    const Curl& api = *loaded.api;
    std::unique_ptr<CURL, EasyDeleter> curl(api.easy_init(), EasyDeleter{&api});
    if (!curl) return base::err(HttpError{HttpError::Kind::Transport, "cannot create an HTTP handle"});
    CURL* c = curl.get();

    HttpResponse response;
    Sink sink{&response.body, request.max_body_bytes};
    // The handle keeps only a pointer to this list, so the list must stay alive until the transfer
    // has ended.
    std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{&api});
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        // The append returns the head of the list, or null while leaving the old list intact.
        // Ownership therefore changes hands only after the null check, and by `release` first: a
        // plain `reset` would free the list to which `next` belongs.
        curl_slist* next = api.slist_append(headers.get(), line.c_str());
        if (!next) return base::err(HttpError{HttpError::Kind::Transport, "out of memory"});
        (void)headers.release();
        headers.reset(next);
    }

    const bool https = request.url.starts_with("https://");
    // Zeroed so that an empty first byte means the library wrote no detail; the error paths then
    // fall back to the general text for the code.
    char error[CURL_ERROR_SIZE] = {};
    api.easy_setopt(c, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps the library from using signals for its timeouts, which would disturb a process with
    // several threads.
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never takes an https exchange (and its bearer key) to
    // plain http.
    api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
    api.easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
    // This limits the whole exchange, from name lookup to the last body byte.
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms));
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (!request.user_agent.empty()) api.easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpRequest::Method::Post) {
        api.easy_setopt(c, CURLOPT_POST, 1L);
        // The library does not copy the body, so `request.body` must stay unchanged until
        // `easy_perform` returns. The explicit size lets it contain zero bytes.
        api.easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // A declared length past the cap fails before any byte is read.
    api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));

    const CURLcode code = api.easy_perform(c);
    // Tested first because a refusal by `write_body` comes back as an ordinary write error, which
    // would otherwise be reported as `Transport`.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return base::err(HttpError{HttpError::Kind::TooLarge, "body larger than the cap"});
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return base::err(HttpError{HttpError::Kind::Timeout, error[0] ? error : api.easy_strerror(code)});
    }
    if (code != CURLE_OK) {
        return base::err(HttpError{HttpError::Kind::Transport, error[0] ? error : api.easy_strerror(code)});
    }
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace veltrana::platform::net
