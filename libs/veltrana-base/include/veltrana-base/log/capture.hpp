#pragma once
// Catching log lines in tests: while a ScopedCapture lives, every line that
// the log writes is also kept, without colours or line end.
//
//   log::ScopedCapture capture;
//   run_the_code();
//   EXPECT_THAT(capture.lines(), Contains(HasSubstr("WARN veltrana_platform::config: ")));

#include <memory>
#include <string>
#include <vector>

namespace veltrana::base::log {

class ScopedCapture {
public:
    enum class Others : bool { Keep, Mute };

    // With Others::Mute the other sinks get nothing while the capture lives.
    explicit ScopedCapture(Others others = Others::Keep);
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    std::vector<std::string> lines() const;
    // Lines joined with '\n'.
    std::string text() const;
    void clear();

    class Sink;

private:
    std::shared_ptr<Sink> sink_;
};

}  // namespace veltrana::base::log
