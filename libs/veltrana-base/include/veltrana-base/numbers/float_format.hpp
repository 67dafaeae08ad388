#pragma once
// Floats written the way Rust's `ryu` crate writes them (and so serde_json):
// the shortest digits that read back to the same value of the type, laid out
// without an exponent while the number is of moderate size, with one beyond.
//
//     1.0 -> "1.0"        1e15 -> "1000000000000000.0"   1e16 -> "1e16"
//     0.1 -> "0.1"        1e-5 -> "0.00001"              1e-7 -> "1e-7"
//     -0.0 -> "-0.0"      1.5e-10 -> "1.5e-10"           f32 1e13 -> "1e13"
//
// Non-finite values come out as "NaN", "inf" and "-inf", as ryu's Buffer::format
// gives them; formats without such words (JSON) check for them first.

#include <cstddef>
#include <string>

namespace veltrana::base::numbers {

// Room enough for any value of either type: "-2.2250738585072014e-308".
inline constexpr std::size_t max_shortest_length = 24;

// Writes into `out` (at least max_shortest_length bytes) and returns the end.
char* format_shortest(char* out, double value);
char* format_shortest(char* out, float value);

std::string format_shortest(double value);
std::string format_shortest(float value);

void append_shortest(std::string& out, double value);
void append_shortest(std::string& out, float value);

}  // namespace veltrana::base::numbers
