#pragma once
// The failure of reading or writing one of the user's record files. Every
// writer of the learning records returns it, and the warnings of a failed
// save show its text.

#include "veltrana-platform/io_error.hpp"

#include <string>
#include <utility>

namespace veltrana::learning {

class LearningFileError {
public:
    LearningFileError() = default;
    explicit LearningFileError(platform::IoError io) : io_(std::move(io)) {}

    const platform::IoError& io() const { return io_; }
    // "failed to read or write user learning file: " and the I/O error's text.
    std::string to_string() const { return "failed to read or write user learning file: " + io_.to_string(); }

private:
    platform::IoError io_;
};

}  // namespace veltrana::learning
