#include "game/save/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <system_error>

#include "swf/reader.h"

namespace velmora {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_number_char(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The four characters after \u: four hex digits, or a plus sign and three, as an unsigned
// base-16 parse accepts them.
std::optional<uint32_t> parse_escape_hex(std::string_view four) {
  size_t i = 0;
  if (four[0] == '+') i = 1;
  uint32_t value = 0;
  for (; i < four.size(); ++i) {
    const int h = hex_value(four[i]);
    if (h < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(h);
  }
  return value;
}

// Decimal floating point: optional sign, digits with an optional point (at least one digit),
// optional exponent with at least one digit. Out-of-range magnitudes give infinity or zero.
std::optional<double> parse_decimal(std::string_view run) {
  size_t i = 0;
  bool negative = false;
  if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
  const size_t mantissa_start = i;
  size_t digits = 0;
  size_t int_digits = 0;
  while (i < run.size() && is_digit(run[i])) ++i, ++digits, ++int_digits;
  if (i < run.size() && run[i] == '.') {
    ++i;
    while (i < run.size() && is_digit(run[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const size_t mantissa_end = i;
  int64_t exponent = 0;
  if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) exp_negative = run[i++] == '-';
    size_t exp_digits = 0;
    while (i < run.size() && is_digit(run[i])) {
      // Saturate: anything this large is out of range either way.
      if (exponent < 1000000000) exponent = exponent * 10 + (run[i] - '0');
      ++i, ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != run.size()) return std::nullopt;

  // from_chars takes no plus sign; hand it the text after the sign.
  const std::string_view unsigned_text = run.substr(mantissa_start);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value,
                      std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // The decimal order of magnitude of the first non-zero digit decides between overflow
    // and underflow; it is exact to within one, far from either limit.
    int64_t order = 0;
    bool nonzero = false;
    int64_t position = static_cast<int64_t>(int_digits);  // digits left of the point so far
    for (size_t k = mantissa_start; k < mantissa_end; ++k) {
      if (run[k] == '.') continue;
      if (run[k] != '0') {
        nonzero = true;
        break;
      }
      --position;
    }
    order = position + exponent;
    value = (nonzero && order > 0) ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || end != unsigned_text.data() + unsigned_text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

struct JsonReader {
  std::string_view text;
  size_t pos = 0;

  void skip_space() {
    while (pos < text.size() && is_space(text[pos])) ++pos;
  }
  bool at_end() const { return pos >= text.size(); }
  char peek() const { return text[pos]; }
  bool expect(char c) {
    skip_space();
    if (at_end() || text[pos] != c) return false;
    ++pos;
    return true;
  }

  std::optional<std::string> read_string() {
    skip_space();
    if (at_end() || text[pos] != '"') return std::nullopt;
    ++pos;
    std::string out;
    while (true) {
      if (at_end()) return std::nullopt;
      const char c = text[pos++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_end()) return std::nullopt;
      const char e = text[pos++];
      if (e == 'n') {
        out += '\n';
      } else if (e == 'r') {
        out += '\r';
      } else if (e == 't') {
        out += '\t';
      } else if (e == 'u') {
        if (text.size() - pos < 4) return std::nullopt;
        const auto cp = parse_escape_hex(text.substr(pos, 4));
        pos += 4;
        if (!cp || (*cp >= 0xD800 && *cp <= 0xDFFF) || *cp > 0x10FFFF) return std::nullopt;
        append_utf8(out, *cp);
      } else {
        out += e;
      }
    }
    if (!is_valid_utf8(as_bytes(out))) return std::nullopt;
    return out;
  }

  // Skips a nested object with a depth counter instead of recursion, so a hand-made file
  // nested a million deep cannot exhaust the stack. pos is at the opening brace.
  bool skip_object() {
    ++pos;
    uint64_t depth = 1;
    skip_space();
    if (!at_end() && peek() == '}') {
      ++pos;
      return true;
    }
    while (true) {
      // A member: key, colon, value.
      if (!read_string()) return false;
      if (!expect(':')) return false;
      skip_space();
      if (at_end()) return false;
      if (peek() == '{') {
        ++pos;
        ++depth;
        skip_space();
        if (!at_end() && peek() == '}') {
          ++pos;
          --depth;
        } else {
          continue;  // the nested object's first member
        }
      } else if (!skip_scalar()) {
        return false;
      }
      // After a value: a comma and another member, or closing braces.
      while (true) {
        skip_space();
        if (at_end()) return false;
        if (peek() == ',') {
          ++pos;
          break;
        }
        if (peek() != '}') return false;
        ++pos;
        if (--depth == 0) return true;
      }
    }
  }

  // Reads a string, word or number that is not kept.
  bool skip_scalar() {
    std::optional<SettingValue> unused;
    return read_scalar(unused);
  }

  // The value rule for everything except objects. value is left empty for a skipped word.
  bool read_scalar(std::optional<SettingValue>& value) {
    skip_space();
    if (at_end()) return false;
    const char c = peek();
    if (c == '"') {
      auto s = read_string();
      if (!s) return false;
      value = std::move(*s);
      return true;
    }
    if (c == 't' || c == 'f' || c == 'n') {
      while (!at_end() && is_letter(peek())) ++pos;
      value.reset();
      return true;
    }
    const size_t start = pos;
    while (!at_end() && is_number_char(peek())) ++pos;
    const auto number = parse_decimal(text.substr(start, pos - start));
    if (!number) return false;
    value = *number;
    return true;
  }

  // The value rule: a number or string is returned in value; words and objects are skipped.
  bool read_value(std::optional<SettingValue>& value) {
    skip_space();
    if (!at_end() && peek() == '{') {
      value.reset();
      return skip_object();
    }
    return read_scalar(value);
  }

  bool read_section(SettingsSection& section) {
    ++pos;  // the opening brace
    skip_space();
    if (!at_end() && peek() == '}') {
      ++pos;
      return true;
    }
    while (true) {
      auto key = read_string();
      if (!key) return false;
      if (!expect(':')) return false;
      std::optional<SettingValue> value;
      if (!read_value(value)) return false;
      if (value) section.insert_or_assign(std::move(*key), std::move(*value));
      skip_space();
      if (at_end()) return false;
      const char c = text[pos++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  std::optional<SettingsSections> read_top() {
    if (!expect('{')) return std::nullopt;
    SettingsSections sections;
    skip_space();
    if (!at_end() && peek() == '}') return sections;
    while (true) {
      auto name = read_string();
      if (!name) return std::nullopt;
      if (!expect(':')) return std::nullopt;
      skip_space();
      SettingsSection section;
      if (!at_end() && peek() == '{') {
        if (!read_section(section)) return std::nullopt;
      } else {
        std::optional<SettingValue> unused;
        if (!read_value(unused)) return std::nullopt;
      }
      // A repeated section name replaces the whole earlier section.
      sections.insert_or_assign(std::move(*name), std::move(section));
      skip_space();
      if (at_end()) return std::nullopt;
      const char c = text[pos++];
      if (c == '}') return sections;  // whatever follows is not looked at
      if (c != ',') return std::nullopt;
    }
  }
};

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

std::optional<SettingsSections> read_settings_json(std::string_view text) {
  if (!is_valid_utf8(as_bytes(text))) return std::nullopt;
  while (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  JsonReader reader{text};
  return reader.read_top();
}

std::string write_json_string(std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string format_json_number(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[64];
  const double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    // Plain notation with at least one digit after the point.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string out(buf, r.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  // Shortest digits as d[.ddd]e±XX, rewritten without the plus sign and leading zeros.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = text.find('e');
  std::string out(text.substr(0, e));
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  out += 'e';
  out += std::to_string(exponent);
  return out;
}

std::string write_settings_json(const SettingsSections& sections) {
  std::string out = "{\n";
  size_t section_index = 0;
  for (const auto& [name, keys] : sections) {
    out += "  " + write_json_string(name) + ": {\n";
    size_t key_index = 0;
    for (const auto& [key, value] : keys) {
      out += "    " + write_json_string(key) + ": ";
      if (const double* number = std::get_if<double>(&value)) {
        out += format_json_number(*number);
      } else {
        out += write_json_string(std::get<std::string>(value));
      }
      if (++key_index < keys.size()) out += ',';
      out += '\n';
    }
    out += "  }";
    if (++section_index < sections.size()) out += ',';
    out += '\n';
  }
  out += "}\n";
  return out;
}

}  // namespace velmora
