/*
 * Turns doubles into the text ActionScript 2 shows, cuts two decimals out of such text, and picks
 * characters out of UTF-8 text. number_to_string handles NaN, the infinities, zero and exact
 * integers below 1e15 directly. Every other value goes through to_chars in scientific form, which
 * does the rounding to 15 significant digits. The mantissa digits and the exponent are then
 * rebuilt into plain or exponent notation. format_two_decimals calls number_to_string twice, once
 * for the whole part and once for the digits after the point.
 */
#include "game/as2/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/saturate.h"

namespace velmora {

namespace {

// Below this every whole number has at most 15 digits and prints exactly as an integer.
constexpr double PLAIN_INTEGER_LIMIT = 1e15;

// Callers only pass whole values below 1e15, which fit in int64_t, and any int64_t fits in the
// 24-character buffer.
std::string whole_number_digits(double x) {
  std::array<char, 24> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), saturate_cast<int64_t>(x));
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string number_to_string(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) return "0";
  // 42.0 prints as "42" here. Negative zero was already caught by the test above, so it prints
  // "0".
  if (x == std::trunc(x) && std::fabs(x) < PLAIN_INTEGER_LIMIT) return whole_number_digits(x);

  // d.dddddddddddddde[-]E, correctly rounded with ties to even: the rounding to 15 significant
  // digits happens here, and the exponent is the one after rounding.
  std::array<char, 40> buffer{};
  // A precision of 14 after the point gives 15 significant digits; 0.1 + 0.2 becomes
  // "3.00000000000000e-01".
  const auto formatted = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                       std::chars_format::scientific, 14);
  const std::string_view text(buffer.data(), static_cast<size_t>(formatted.ptr - buffer.data()));

  const bool negative = text.front() == '-';
  const size_t e_pos = text.find('e');
  std::string digits;
  // Keeps only the mantissa digits, without the sign and the point; one digit always remains after
  // trailing zeros are trimmed.
  for (size_t i = negative ? 1 : 0; i < e_pos; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::string_view exponent_text = text.substr(e_pos + 1);
  // to_chars writes a sign before the exponent, and from_chars does not accept a leading '+', so
  // it is removed first.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  std::string out = negative ? "-" : "";
  // 1.5e20 gives digits "15" and exponent 20, hence "1.5e+20"; 1e-6 gives "1e-6". Exponent 0 never
  // reaches this branch, so the sign test is enough.
  if (exponent < -5 || exponent >= 15) {
    out += digits.front();
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exponent > 0 ? '+' : '-';
    out += std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    out += "0.";
    // 0.001234 has exponent -3, so two zeros follow "0." before "1234".
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // 123.45 has digits "12345" and exponent 2, so three digits go before the point. A non-whole
    // 12345678901230.05 rounds to "1234567890123" with exponent 13 and is padded to
    // "12345678901230".
    const size_t integer_positions = static_cast<size_t>(exponent) + 1;
    if (digits.size() > integer_positions) {
      out.append(digits, 0, integer_positions);
      out += '.';
      out.append(digits, integer_positions);
    } else {
      out += digits;
      out.append(integer_positions - digits.size(), '0');
    }
  }
  return out;
}

std::string format_two_decimals(double x) {
  // Adding 1 keeps at least three digits, so 0.05 gives 105 and the decimals "05". 0.13 gives
  // 112.99999999999999, which becomes 112 and so "12".
  const std::string tail = number_to_string(std::floor((std::fabs(x) + 1) * 100));
  const std::string decimals = tail.size() >= 2 ? tail.substr(tail.size() - 2) : tail;
  return number_to_string(std::floor(x)) + "." + decimals;
}

// Counts characters by their UTF-8 lead bytes; the continuation bytes are skipped by length and
// not checked.
std::string char_at(std::string_view text, int64_t index) {
  if (index < 0) return {};
  size_t pos = 0;
  int64_t position = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // A stray continuation byte or an invalid lead counts as one character of its own.
    size_t length = 1;
    // F0–F7 start 4 bytes, E0–EF 3, C0–DF 2; F8 and above, ASCII and stray 80–BF bytes count as
    // one.
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = lead < 0xF0 ? 3 : 1;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    // A sequence cut off at the end of the text is clipped to the bytes that remain. For "aé" at
    // index 1, lead C3 gives the two bytes of "é".
    if (length > text.size() - pos) length = text.size() - pos;
    if (position == index) return std::string(text.substr(pos, length));
    pos += length;
    ++position;
  }
  return {};
}

}  // namespace velmora
