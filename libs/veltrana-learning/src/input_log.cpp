#include "veltrana-learning/input_log.hpp"

#include "posix_file.hpp"

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace veltrana::learning::input_log {

namespace fs = std::filesystem;
using base::json::Writer;
using base::log::field;

namespace {

constexpr std::size_t max_top = 9;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void strings(Writer& w, const std::vector<std::string>& items, std::size_t limit) {
    w.begin_array();
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) w.string(items[i]);
    w.end_array();
}

void write_members(Writer& w, const CommitEvent& e) {
    w.key("id").integer(e.id);
    w.key("scope").string(e.scope);
    w.key("keys").string(e.keys);
    w.key("pinyin").string(e.pinyin);
    w.key("corrected").boolean(e.corrected);
    w.key("text").string(e.text);
    w.key("source").string(core::engine::word_source_name(e.source));
    w.key("index");
    if (e.index) w.integer(*e.index);
    else w.null();
    w.key("top");
    strings(w, e.top, max_top);
    w.key("scheme").string(e.scheme);
    w.key("english").boolean(e.english);
    w.key("rescored").boolean(e.rescored);
    if (e.choice) {
        w.key("choice").begin_object();
        w.key("from").integer(e.choice->from);
        w.key("ctx").integer(e.choice->ctx);
        w.key("app").boolean(e.choice->app);
        w.key("ms").integer(e.choice->ms);
        w.end_object();
    }
    if (e.app) w.key("app").string(*e.app);
    w.key("pages").integer(e.pages);
    w.key("ms").integer(e.ms);
}

void write_members(Writer& w, const RetractEvent& e) {
    w.key("of").integer(e.of);
    w.key("text").string(e.text);
    w.key("chosen").string(e.chosen);
}

void write_members(Writer& w, const SessionEvent& e) {
    w.key("v").integer(e.v);
    w.key("version").string(e.version);
    w.key("platform").string(e.platform);
    w.key("model").boolean(e.model);
    w.key("scheme").string(e.scheme);
}

void write_members(Writer& w, const RetypeEvent& e) {
    w.key("before").string(e.before);
    w.key("after").string(e.after);
    w.key("of").integer(e.of);
}

void write_members(Writer& w, const PassthroughEvent& e) { w.key("text").string(e.text); }

void write_members(Writer& w, const PredictionEvent& e) {
    w.key("scope").string(e.scope);
    w.key("words");
    strings(w, e.words, e.words.size());
    if (e.sentence) w.key("sentence").string(*e.sentence);
}

void write_members(Writer& w, const BreakEvent& e) {
    if (e.app) w.key("app").string(*e.app);
}

// A member of a kind's fixed order; `optional` members are left out when
// they are null.
struct Member {
    std::string_view name;
    bool optional = false;
};

std::vector<Member> member_order(std::string_view kind) {
    if (kind == "commit") {
        return {{"id"},      {"scope"},  {"keys"},     {"pinyin"},         {"corrected"}, {"text"},
                {"source"},  {"index"},  {"top"},      {"scheme"},         {"english"},   {"rescored"},
                {"choice", true}, {"app", true}, {"pages"}, {"ms"}};
    }
    if (kind == "retract") return {{"of"}, {"text"}, {"chosen"}};
    if (kind == "session") return {{"v"}, {"version"}, {"platform"}, {"model"}, {"scheme"}};
    if (kind == "retype") return {{"before"}, {"after"}, {"of"}};
    if (kind == "passthrough") return {{"text"}};
    if (kind == "prediction") return {{"scope"}, {"words"}, {"sentence", true}};
    if (kind == "break") return {{"app", true}};
    return {};
}

bool write_value(Writer& w, const nlohmann::json& v, std::size_t depth) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
    case T::null:
    case T::discarded:
        w.null();
        return true;
    case T::boolean:
        w.boolean(v.get<bool>());
        return true;
    case T::number_integer:
        w.integer(v.get<std::int64_t>());
        return true;
    case T::number_unsigned:
        w.integer(v.get<std::uint64_t>());
        return true;
    case T::number_float:
        w.f64(v.get<double>());
        return true;
    case T::string:
        w.string(v.get_ref<const std::string&>());
        return true;
    case T::binary:
        return false;
    case T::array:
    case T::object:
        break;
    }
    if (depth >= base::json::max_depth) return false;
    if (v.is_array()) {
        w.begin_array();
        for (const auto& item : v) {
            if (!write_value(w, item, depth + 1)) return false;
        }
        w.end_array();
        return true;
    }
    w.begin_object();
    for (const auto& [key, item] : v.items()) {
        w.key(key);
        if (!write_value(w, item, depth + 1)) return false;
    }
    w.end_object();
    return true;
}

void begin_line(Writer& w, std::string_view time, std::string_view kind) {
    w.begin_object();
    w.key("t").string(time);
    w.key("event").string(kind);
}

}  // namespace

std::string_view event_name(const InputLogEvent& event) {
    static constexpr std::string_view names[] = {"commit",      "retract",    "session", "retype",
                                                 "passthrough", "prediction", "break"};
    return names[event.index()];
}

std::string local_timestamp() {
    const auto now = core::shortcut::calendar::local_now();
    const long offset = now.offset_seconds;
    const long magnitude = offset < 0 ? -offset : offset;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u%c%02ld:%02ld", static_cast<int>(now.date.year),
                  static_cast<unsigned>(now.date.month), static_cast<unsigned>(now.date.day),
                  static_cast<unsigned>(now.hour), static_cast<unsigned>(now.minute),
                  static_cast<unsigned>(now.second), offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
    return buffer;
}

std::string event_json(const InputLogEvent& event, std::string_view time) {
    std::string out;
    out.reserve(128);
    Writer w(out);
    begin_line(w, time, event_name(event));
    std::visit([&](const auto& e) { write_members(w, e); }, event);
    w.end_object();
    return out;
}

namespace {

// The members of an object: those of `order` first, in that order (an
// optional one left out when null), then the others in the object's order.
bool write_ordered(Writer& w, const nlohmann::json& object, const std::vector<Member>& order,
                   std::string_view nested_name, const std::vector<Member>& nested_order) {
    for (const Member& m : order) {
        const auto it = object.find(m.name);
        if (it == object.end() || (m.optional && it->is_null())) continue;
        w.key(m.name);
        if (m.name == nested_name && it->is_object()) {
            w.begin_object();
            if (!write_ordered(w, *it, nested_order, {}, {})) return false;
            w.end_object();
        } else if (!write_value(w, *it, 1)) {
            return false;
        }
    }
    for (const auto& [key, item] : object.items()) {
        if (key == "t" || key == "event") continue;
        if (std::any_of(order.begin(), order.end(), [&](const Member& m) { return m.name == key; })) continue;
        w.key(key);
        if (!write_value(w, item, 1)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> members_json(std::string_view kind, const nlohmann::json& members, std::string_view time) {
    if (!members.is_object()) return std::nullopt;
    std::string out;
    out.reserve(128);
    Writer w(out);
    begin_line(w, time, kind);
    // The choice record is an object of its own with a fixed order.
    static const std::vector<Member> choice_order{{"from"}, {"ctx"}, {"app"}, {"ms"}};
    if (!write_ordered(w, members, member_order(kind), kind == "commit" ? "choice" : "", choice_order)) {
        return std::nullopt;
    }
    w.end_object();
    return out;
}

fs::path previous_path(const fs::path& path) {
    fs::path out = path;
    out.replace_filename(path.stem().string() + ".1" + path.extension().string());
    return out;
}

InputLog InputLog::open(const fs::path& path, std::uint64_t max_bytes) {
    InputLog log;
    log.path_ = path;
    log.max_bytes_ = max_bytes;
    if (auto error = log.reopen()) {
        VLOG_WARN("veltrana_learning::input_log", "输入日志打不开，本次不记", field("path", path.string()),
                  field("error", *error));
        return log;
    }
    log.keep_bounded();
    if (log.fd_ < 0) {
        VLOG_WARN("veltrana_learning::input_log", "输入日志打不开，本次不记", field("path", path.string()),
                  field("error", "the log could not be begun anew"));
        return log;
    }
    log.buffer_.reserve(buffer_size);
    return log;
}

std::optional<std::string> InputLog::reopen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    auto opened = detail::open_in_folder(path_, O_WRONLY | O_APPEND | O_CREAT);
    if (!opened) return opened.error().to_string();
    fd_ = *opened;
    struct stat st {};
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return std::nullopt;
}

void InputLog::keep_bounded() {
    if (fd_ < 0) return;
    struct stat ours {};
    struct stat named {};
    const bool same = ::fstat(fd_, &ours) == 0 && ::stat(path_.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
                      ours.st_ino == named.st_ino;
    if (same && size_ < max_bytes_) return;
    // Only the file still under the name is rotated: another engine that got
    // there first has begun the new one already.
    if (same) {
        std::error_code ec;
        fs::rename(path_, previous_path(path_), ec);
        if (ec) {
            // Better a log past its bound than no log.
            VLOG_WARN("veltrana_learning::input_log", "输入日志换不了新文件，接着写",
                      field("error", platform::IoError::from_code(ec).to_string()));
            size_ = 0;
            return;
        }
    }
    (void)reopen();
}

InputLog::InputLog(InputLog&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      max_bytes_(other.max_bytes_),
      size_(std::exchange(other.size_, 0)),
      buffer_(std::move(other.buffer_)),
      pending_(std::exchange(other.pending_, 0)) {}

InputLog& InputLog::operator=(InputLog&& other) noexcept {
    if (this != &other) {
        close_quietly();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        max_bytes_ = other.max_bytes_;
        size_ = std::exchange(other.size_, 0);
        buffer_ = std::move(other.buffer_);
        pending_ = std::exchange(other.pending_, 0);
    }
    return *this;
}

InputLog::~InputLog() { close_quietly(); }

void InputLog::close_quietly() {
    if (fd_ < 0) return;
    std::string ignored;
    (void)write_buffer(ignored);
    ::close(fd_);
    fd_ = -1;
    std::string().swap(buffer_);
}

bool InputLog::write_buffer(std::string& error) {
    if (buffer_.empty()) return true;
    keep_bounded();
    if (fd_ < 0) {
        error = "the input log could not be opened again";
        return false;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = platform::IoError::from_errno(errno).to_string();
            buffer_.erase(0, done);
            return false;
        }
        if (n == 0) {
            error = "failed to write the buffered data";
            buffer_.erase(0, done);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    size_ += done;
    return true;
}

void InputLog::close_after_failure(const std::string& error) {
    VLOG_WARN("veltrana_learning::input_log", "输入日志写入失败，停止记录", field("error", error));
    close_quietly();
}

void InputLog::append_line(std::string_view json) {
    std::string error;
    // A line that does not fit goes out after what is buffered; one longer
    // than the whole buffer goes out directly.
    const auto put = [&](std::string_view bytes) {
        if (buffer_.size() + bytes.size() > buffer_size && !write_buffer(error)) return false;
        if (bytes.size() >= buffer_size) {
            buffer_.assign(bytes);
            return write_buffer(error);
        }
        buffer_.append(bytes);
        return true;
    };
    if (!put(json) || !put("\n")) {
        close_after_failure(error);
        return;
    }
    if (++pending_ >= lines_per_flush) flush();
}

void InputLog::append(const InputLogEvent& event) {
    if (fd_ < 0) return;
    append_line(event_json(event, local_timestamp()));
}

void InputLog::append_members(std::string_view kind, const nlohmann::json& members) {
    if (fd_ < 0) return;
    auto line = members_json(kind, members, local_timestamp());
    if (!line) {
        close_after_failure("the record cannot be written as JSON");
        return;
    }
    append_line(*line);
}

void InputLog::flush() {
    if (fd_ >= 0) {
        std::string error;
        if (!write_buffer(error)) VLOG_WARN("veltrana_learning::input_log", "输入日志刷盘失败", field("error", error));
    }
    pending_ = 0;
}

}  // namespace veltrana::learning::input_log
