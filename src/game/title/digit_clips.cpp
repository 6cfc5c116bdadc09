#include "game/title/digit_clips.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/saturate.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"

namespace velmora {
namespace {

// Code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at text[i] and its length in bytes; a malformed byte stands for
// itself, which is never white space above 0x7F.
std::pair<char32_t, size_t> decode_at(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    c = lead & 0x07;
  }
  if (length == 1 || i + length > text.size()) return {lead, 1};
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = decode_at(text, begin);
    if (!is_unicode_space(c)) break;
    begin += length;
  }
  // Walk forward, remembering where the last non-space code point ends: UTF-8 is not read
  // backwards reliably when it is malformed.
  size_t end = begin;
  for (size_t i = begin; i < text.size();) {
    const auto [c, length] = decode_at(text, i);
    i += length;
    if (!is_unicode_space(c)) end = i;
  }
  return text.substr(begin, end - begin);
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<double> hex_value(std::string_view digits) {
  // One sign at most; from_chars takes the minus itself.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') return std::nullopt;
  }
  const size_t first_digit = !digits.empty() && digits.front() == '-' ? 1 : 0;
  if (digits.size() <= first_digit || !is_hex_digit(digits[first_digit])) return std::nullopt;
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, value, 16);
  if (error != std::errc{} || ptr != end) return std::nullopt;
  return static_cast<double>(value);
}

// The decimal exponent of the leading significant digit of a well-formed decimal text, used only
// to tell an overflow from an underflow; saturates far beyond the range of a double.
int64_t leading_exponent(std::string_view text) {
  constexpr int64_t FAR = int64_t{1} << 40;
  int64_t position = 0;  // digits before the point, counted from the first significant one
  bool seen_significant = false;
  bool after_point = false;
  size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
    } else if (c != '0' || seen_significant) {
      if (!seen_significant) {
        seen_significant = true;
        if (!after_point) position = 1;
      } else if (!after_point) {
        position = std::min(position + 1, FAR);
      }
    } else if (after_point) {
      position = std::max(position - 1, -FAR);
    }
  }
  int64_t exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), FAR);
    if (negative) exponent = -exponent;
  }
  return position - 1 + exponent;
}

std::optional<double> decimal_value(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // One sign only: from_chars would take a second minus.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  } else if (!text.empty() && text.front() == '-') {
    negative = true;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; a correctly rounded parse gives infinity or zero.
    const std::string_view magnitude = negative ? text.substr(1) : text;
    value = leading_exponent(magnitude) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (error != std::errc{}) {
    return std::nullopt;
  }
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> digit_text_value(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.empty()) return std::nullopt;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return hex_value(text.substr(2));
  }
  return decimal_value(text);
}

uint16_t digit_frame(double value) {
  // Clamped in doubles first, so infinities and huge values never reach the conversion.
  return saturate_cast<uint16_t>(std::min(std::max(value + 2, 0.0), 65535.0));
}

void set_digit_clip_text(GameState& game, InstanceId clip, std::optional<std::string> text) {
  DigitClip& entry = game.title.digit_clips[clip];
  if (entry.numeric) {
    const std::optional<double> value = text ? digit_text_value(*text) : std::nullopt;
    if (Instance* slot = occupied_slot(game.display_list.slots, clip))
      slot->visible = value.has_value();
    if (value) goto_frame_and_stop(game, clip, digit_frame(*value));
  }
  entry.text = std::move(text);
}

}  // namespace velmora
