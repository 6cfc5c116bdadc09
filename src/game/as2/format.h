#pragma once
// Numbers and characters rendered the way the game's ActionScript showed them in its texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// An ActionScript 2 Number as a String: 15 significant digits, plain notation for decimal
// exponents from -5 to 14, exponent notation ("1.5e+20", "1e-6") outside.
std::string number_to_string(double x);

// Exactly two decimals, truncated rather than rounded, taken from the float product
// (|x| + 1) * 100, so 0.13 shows as "0.12".
std::string format_two_decimals(double x);

// String.charAt: the character (Unicode scalar value) at `index` as a UTF-8 string; empty for a
// negative index or one at or past the end.
std::string char_at(std::string_view text, int64_t index);

}  // namespace velmora
