#include "game/as2/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace velmora {
namespace {

struct NumberCase {
  double x;
  const char* text;
};

// Expected texts checked against Python's "%.14e" formatting, which rounds the exact binary
// value with ties to even.
TEST(NumberToString, MatchesActionScriptNumberText) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {std::nan(""), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {0.0, "0"},
      {-0.0, "0"},
      {-42, "-42"},
      {7, "7"},
      {1e15 - 1, "999999999999999"},
      {-(1e15 - 1), "-999999999999999"},
      {1e15, "1e+15"},
      {9007199254740992.0, "9.00719925474099e+15"},
      {999999999999999.9, "1e+15"},
      {1.5e20, "1.5e+20"},
      {-1e21, "-1e+21"},
      {1.7976931348623157e308, "1.79769313486232e+308"},
      {-0.5, "-0.5"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {0.00012, "0.00012"},
      {1.25e-7, "1.25e-7"},
      {5e-324, "4.94065645841247e-324"},
      {123.456, "123.456"},
      {123456789012345.6, "123456789012346"},
      {12345678901234.56, "12345678901234.6"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {100.5, "100.5"},
      // Exact ties at the 16th digit go to the even digit.
      {10000000000000.25, "10000000000000.2"},
      {10000000000000.75, "10000000000000.8"},
      {1000000000000005.0, "1e+15"},
      {1e-7, "1e-7"},
      {123456789012345680000.0, "1.23456789012346e+20"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(number_to_string(c.x), c.text) << c.text;
  }
}

TEST(FormatTwoDecimals, TruncatesTheFloatProduct) {
  const NumberCase cases[] = {
      {0, "0.00"},
      {0.05, "0.05"},
      {2.5, "2.50"},
      {12.3456, "12.34"},
      {100, "100.00"},
      {1.999, "1.99"},
      {99.995, "99.99"},
      {0.29, "0.29"},
      // (0.13 + 1) * 100 and (7.2 + 1) * 100 fall just below a whole number.
      {0.13, "0.12"},
      {7.2, "7.19"},
      // Negative values take the integer part from floor(x) and the decimals from |x|.
      {-1.25, "-2.25"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_two_decimals(c.x), c.text) << c.text;
  }
}

TEST(CharAt, WalksCodePointsNotBytes) {
  struct Case {
    std::string text;
    int64_t index;
    std::string expected;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"abc", 0, "a"},
      {"abc", 2, "c"},
      {"abc", 3, ""},
      {"abc", -1, ""},
      {"abc", INT64_MIN, ""},
      {"abc", INT64_MAX, ""},
      {"\xC3\xA9x", 1, "x"},  // e-acute is two bytes
      {"\xC3\xA9x", 0, "\xC3\xA9"},
      {"a\xE2\x98\x85"
       "b",
       1, "\xE2\x98\x85"},  // a three-byte star
      {"a\xE2\x98\x85"
       "b",
       2, "b"},
      {"\xF0\x9F\x98\x80!", 1, "!"},  // a four-byte emoji
      {"\xF0\x9F\x98\x80!", 0, "\xF0\x9F\x98\x80"},
      // A sequence cut short by the end of the text stays one (short) character.
      {"a\xE2\x98", 1, "\xE2\x98"},
      {"a\xE2\x98", 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(char_at(c.text, c.index), c.expected) << c.text << " @ " << c.index;
  }
}

}  // namespace
}  // namespace velmora
