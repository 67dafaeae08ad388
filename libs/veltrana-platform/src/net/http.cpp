#include "veltrana-platform/net/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "veltrana-base/text/case.hpp"

namespace veltrana::platform::net {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    if (sink->out->size() + n > sink->cap) {
        sink->too_large = true;
        return 0;
    }
    sink->out->append(data, n);
    return n;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::string_view url_host(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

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

base::Result<HttpResponse, HttpError> send(const HttpRequest& request) {
    global_init();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return base::err(HttpError{HttpError::Kind::Transport, "cannot create an HTTP handle"});
    CURL* c = curl.get();

    HttpResponse response;
    Sink sink{&response.body, request.max_body_bytes};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) return base::err(HttpError{HttpError::Kind::Transport, "out of memory"});
        (void)headers.release();
        headers.reset(next);
    }

    const bool https = request.url.starts_with("https://");
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never takes an https exchange (and its bearer key) to
    // plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // A declared length past the cap fails before any byte is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));

    const CURLcode code = curl_easy_perform(c);
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return base::err(HttpError{HttpError::Kind::TooLarge, "body larger than the cap"});
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return base::err(HttpError{HttpError::Kind::Timeout, error[0] ? error : curl_easy_strerror(code)});
    }
    if (code != CURLE_OK) {
        return base::err(HttpError{HttpError::Kind::Transport, error[0] ? error : curl_easy_strerror(code)});
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace veltrana::platform::net
