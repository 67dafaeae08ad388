#pragma once
// The vocabulary book's keys use the shared SipHash of the base library.

#include "veltrana-base/hash/siphash.hpp"

namespace veltrana::learning::vocabulary_book::detail {

using veltrana::base::hash::siphash;

}  // namespace veltrana::learning::vocabulary_book::detail
