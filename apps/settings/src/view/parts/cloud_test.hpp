#pragma once
// The one-line texts of the cloud connection test: each kind of failure,
// and the outcome the test job leaves in its slot, taken out once.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "settings/jobs.hpp"

namespace veltrana::settings::view::cloud_test {

namespace error {
struct NoKey {};
struct Runtime {
    std::string error;
};
struct Api {
    std::string error;  // the client's own words
};
struct Timeout {
    std::uint64_t ms = 0;
};
struct Empty {};
// The reply was empty because the model spent its output on reasoning.
struct Budget {};
struct Encode {
    std::string error;
};
}  // namespace error

using CloudTestError =
    std::variant<error::NoKey, error::Runtime, error::Api, error::Timeout, error::Empty, error::Budget, error::Encode>;

struct CloudTestSuccess {
    std::string model;
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};

using CloudTestOutcome = std::variant<CloudTestSuccess, CloudTestError>;

std::string error_text(const CloudTestError& error);
// The notice for a finished test, once: the slot is emptied. None while the
// test runs.
std::optional<std::string> result_text(jobs::ResultSlot<CloudTestOutcome>& slot);
// The text of an outcome without a slot (whole milliseconds, rounded down).
std::string outcome_text(const CloudTestOutcome& outcome);

}  // namespace veltrana::settings::view::cloud_test
