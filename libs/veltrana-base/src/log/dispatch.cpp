// The process-wide log: the filter that call sites consult, the spdlog
// logger that fans lines out to the sinks, and their set-up.

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/log/secrets.hpp"
#include "veltrana-base/log/sinks.hpp"

#include "log/format.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#define VELTRANA_FILENO _fileno
#else
#include <unistd.h>
#define VELTRANA_FILENO fileno
#endif

namespace veltrana::base::log {

namespace detail {
// Generation 0 never occurs, so a call site's empty cache never matches.
constinit std::atomic<std::uint32_t> filter_generation{1};
// A copy of the current filter's most verbose level, readable without loading the filter itself.
// Being constinit, it is set before any constructor of a static object can log.
constinit std::atomic<std::uint8_t> filter_max_level{static_cast<std::uint8_t>(Level::Info)};
}  // namespace detail

// Keeps the lines while a capture lives.
class ScopedCapture::Sink final : public LineSink {
public:
    std::vector<std::string> lines() {
        // The same mutex is held by spdlog's base sink around sink_it_(), which therefore must not
        // lock it again. The lines are returned as a copy, so the caller can read them while other
        // threads log.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::string line = format_line(msg, false);
        // Drops the line end, since text() puts its own between lines.
        line.pop_back();
        lines_.push_back(std::move(line));
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

namespace {

spdlog::sink_ptr console_sink(std::FILE* out) {
    return std::make_shared<ConsoleSink>(out, colour_wanted(VELTRANA_FILENO(out)));
}

struct Capture {
    std::shared_ptr<ScopedCapture::Sink> sink;
    bool mute_others;
};

struct State {
    // Guards the set-up; writers only load `logger` and `filter`.
    std::mutex setup;
    // Until init() is called, lines go to standard error.
    std::vector<spdlog::sink_ptr> sinks{console_sink(stderr)};
    std::vector<Capture> captures;
    // Counts the init() calls. The first gets 1, which leaves 0 to mean a Guard that has nothing
    // to undo.
    std::uint64_t epoch = 0;
    // Serialises filter changes, so that the filter, its most verbose level
    // and its generation always belong together.
    std::mutex filter_change;

    std::atomic<std::shared_ptr<spdlog::logger>> logger;
    std::atomic<std::shared_ptr<const Filter>> filter{std::make_shared<const Filter>()};

    State() { rebuild(); }

    // Called with `setup` held (or from the constructor).
    void rebuild() {
        // One muting capture is enough to silence the regular sinks; every capture still gets the
        // lines, muting or not.
        bool mute = std::any_of(captures.begin(), captures.end(), [](const Capture& c) { return c.mute_others; });
        std::vector<spdlog::sink_ptr> all;
        if (!mute) all = sinks;
        for (const Capture& c : captures) all.push_back(c.sink);
        auto l = std::make_shared<spdlog::logger>("veltrana", all.begin(), all.end());
        // Filtering is ours; spdlog passes everything on.
        l->set_level(spdlog::level::trace);
        // The logger is replaced as a whole because spdlog does not guard a logger's sink list
        // against concurrent use. A write() that loaded the old one finishes on the old sinks,
        // which its shared pointer keeps alive.
        logger.store(std::move(l));
    }
};

State& state() {
    // Never destroyed: threads may still log while the process exits.
    static State* s = new State();
    return *s;
}

void report_invalid(const std::vector<InvalidDirective>& invalid) {
    for (const InvalidDirective& d : invalid) {
        // write() does not consult the filter, so the filter just set does not hold these warnings
        // back.
        write(Level::Warn, detail::self_target, "ignoring an invalid log filter directive",
              {debug_field("directive", d.text), field("reason", d.reason)});
    }
}

}  // namespace

bool detail::refresh_site(CallSite& site, Level level, std::string_view target) {
    // The generation is read before the filter. If set_filter() runs in between, the newer level
    // is cached under the older generation and the site merely refreshes again; the other way
    // round, an old level could be stored as current.
    std::uint32_t generation = filter_generation.load(std::memory_order_acquire);
    Level allowed = state().filter.load()->level_for(target);
    // The level takes the low 8 bits and the generation those above: generation 3 with level value
    // 4 gives 3 * 256 + 4 = 772.
    site.cache.store((static_cast<std::uint64_t>(generation) << 8) | static_cast<std::uint8_t>(allowed),
                     std::memory_order_relaxed);
    return level != Level::Off && level <= allowed;
}

bool enabled(Level level, std::string_view target) { return state().filter.load()->enabled(level, target); }

void write(Level level, std::string_view target, std::string_view message, std::span<const Field> fields) {
    if (level == Level::Off) return;
    try {
        std::string body = detail::format_body(target, message, fields);
        // Redaction works on the finished body, so it covers message and fields alike, and it
        // comes before the sinks, so captures see the redacted text too.
        redact_in_place(body);
        auto logger = state().logger.load();
        logger->log(clock::wall_now(), spdlog::source_loc{}, to_spdlog(level), body);
    } catch (...) {
        // Out of memory while logging: the event is lost, the caller goes on.
    }
}

void set_filter(Filter filter) {
    State& s = state();
    std::lock_guard lock(s.filter_change);
    // Read before the filter is moved from below.
    Level max = filter.max_level();
    s.filter.store(std::make_shared<const Filter>(std::move(filter)));
    detail::filter_max_level.store(static_cast<std::uint8_t>(max), std::memory_order_relaxed);
    // The new generation is published after the filter, so a call site that
    // sees it also sees the filter it belongs to.
    if (detail::filter_generation.fetch_add(1, std::memory_order_release) + 1 == 0) {
        // After 4294967295 the counter wraps to 0, the value kept for empty caches, so it is
        // stepped on to 1.
        detail::filter_generation.fetch_add(1, std::memory_order_release);
    }
}

std::vector<InvalidDirective> set_filter(std::string_view directives) {
    ParsedFilter parsed = Filter::parse(directives);
    // The parsed filter is installed even if no directive was valid; unlike init(), there is no
    // default to fall back on.
    set_filter(std::move(parsed.filter));
    report_invalid(parsed.invalid);
    return std::move(parsed.invalid);
}

std::shared_ptr<const Filter> current_filter() { return state().filter.load(); }

void flush() {
    // ~Guard() calls this, and an exception leaving a destructor would end the process.
    try {
        state().logger.load()->flush();
    } catch (...) {
    }
}

// ---- set-up ----

Guard init(const Options& options) {
    // The sinks are built before the lock is taken and the state touched, so if making one throws,
    // the log in place stays as it was.
    std::vector<spdlog::sink_ptr> sinks;
    if (options.console == Console::Stderr) sinks.push_back(console_sink(stderr));
    if (options.console == Console::Stdout) sinks.push_back(console_sink(stdout));
    if (options.directory) {
        sinks.push_back(std::make_shared<RollingFileSink>(*options.directory, options.program, options.file_suffix,
                                                          options.keep_files));
    }

    std::vector<InvalidDirective> invalid;
    ParsedFilter parsed;
    const char* env = options.filter_env.empty() ? nullptr : std::getenv(options.filter_env.c_str());
    if (env != nullptr) {
        parsed = Filter::parse(env);
        invalid = std::move(parsed.invalid);
    }
    // The default applies when the variable is unset or holds nothing valid. With "=info" the
    // target is empty, so the default is used and the directive is still reported; one valid
    // directive is enough to keep the variable's filter.
    if (parsed.valid == 0) {
        parsed = Filter::parse(options.default_filter);
        invalid.insert(invalid.end(), parsed.invalid.begin(), parsed.invalid.end());
    }

    std::uint64_t epoch;
    {
        State& s = state();
        std::lock_guard lock(s.setup);
        s.sinks = std::move(sinks);
        epoch = ++s.epoch;
        s.rebuild();
    }
    set_filter(std::move(parsed.filter));
    // Comes after the rebuild so that the warnings reach the new sinks.
    report_invalid(invalid);
    return Guard(epoch);
}

Guard::~Guard() {
    if (epoch_ == 0) return;
    flush();
    State& s = state();
    std::lock_guard lock(s.setup);
    // A later init() has taken over, so this guard must leave its sinks alone: with guards 1 and
    // 2, the end of guard 1 only flushes.
    if (s.epoch != epoch_) return;
    s.sinks = {console_sink(stderr)};
    s.rebuild();
}

Guard& Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        // `gone` takes over the old epoch and ends it at the close of this block. When a second
        // init() is assigned over the first guard, the epoch is already 2, so the old guard's end
        // does not remove the new sinks.
        Guard gone(std::move(*this));
        epoch_ = std::exchange(other.epoch_, 0);
    }
    return *this;
}

// ---- capture ----

ScopedCapture::ScopedCapture(Others others) : sink_(std::make_shared<Sink>()) {
    State& s = state();
    std::lock_guard lock(s.setup);
    s.captures.push_back({sink_, others == Others::Mute});
    s.rebuild();
}

ScopedCapture::~ScopedCapture() {
    State& s = state();
    std::lock_guard lock(s.setup);
    // Found by sink rather than by position, as captures may end in a different order than they
    // began.
    std::erase_if(s.captures, [&](const Capture& c) { return c.sink == sink_; });
    s.rebuild();
}

std::vector<std::string> ScopedCapture::lines() const { return sink_->lines(); }

std::string ScopedCapture::text() const {
    std::string out;
    for (const std::string& line : sink_->lines()) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

void ScopedCapture::clear() { sink_->clear(); }

}  // namespace veltrana::base::log
