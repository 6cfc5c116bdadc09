/*
 * Implements the out-of-line parts of SwfReader and the readers of the basic SWF records built on
 * it. Bit reads go through a 64-bit window. The inline fast path in the header falls back to
 * bits_slow or wide_bits_slow near the end of data, and these call fill, which may load slack
 * bytes but counts only bytes of data. Record readers read their fields in file order through the
 * plain reads, and their read_* forms check the sticky failed flag once afterwards. Strings end at
 * their zero byte and are decoded as UTF-8, with U+FFFD for each maximal ill-formed subpart.
 */
#include "swf/reader.h"

#include <algorithm>

namespace velmora {

LoadError unreadable_header_error() {
  return {"unreadable SWF header"};
}
// Example: word "font" with code 10 gives "unreadable font (tag 10)".
LoadError unreadable_error(const char* word, unsigned tag_code) {
  return {std::string("unreadable ") + word + " (tag " + std::to_string(tag_code) + ")"};
}
LoadError unreadable_sprite_error() {
  return unreadable_error("sprite", 39);
}
LoadError truncated_tag_error() {
  return {"truncated SWF tag"};
}

// Merges the next big-endian bytes in below the count_ unread bits. Example: with count_ = 5 and
// 20 bytes left, it adds 7 bytes and count_ becomes 61. With 2 bytes left, it adds 2 and count_
// becomes 21, and the slack bits loaded below them are never counted.
void SwfReader::fill() {
  uint64_t word = 0;
  if (fetch_ + 8 <= load_limit_) {
    std::memcpy(&word, data.data() + fetch_, 8);
    // The swap puts the first byte of the file in the top bits, where take reads first.
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  } else {
    // A short buffer of its own: what lies past it reads as zeros.
    for (uint64_t k = fetch_; k < fetch_ + 8; ++k) {
      word = (word << 8) | (k < load_limit_ ? data.data()[k] : 0u);
    }
  }
  window_ |= word >> count_;
  // Only the bytes of data count as unread bits; the slack below them is never handed out.
  const uint64_t add = std::min<uint64_t>((63 - count_) >> 3, data.size() - fetch_);
  fetch_ += add;
  count_ += static_cast<unsigned>(8 * add);
}

// Reached when the window is short and a full load would pass the end of data, or when n exceeds
// 56. The range check comes first, so a failing read consumes nothing and returns 0.
uint32_t SwfReader::bits_slow(unsigned n) {
  if (n > bits_remaining()) {
    failed = true;
    return 0;
  }
  // A wide field drops its high part first.
  while (n > 32) {
    // Drops in steps of at most 32: n = 70 drops 32, then 6, and returns the last 32 bits.
    const unsigned drop = std::min(n - 32, 32u);
    if (count_ < drop) fill();
    take(drop);
    n -= drop;
  }
  // For n up to 32, fill adds at least four bytes or every byte that remains, and the range check
  // guarantees either is enough.
  if (count_ < n) fill();
  return static_cast<uint32_t>(take(n));
}

// Both halves are at most 28 bits because n is at most 56, and the early check means neither can
// fail. Example: n = 13 reads 7 bits, then 6, and joins them as high << 6 | low.
uint64_t SwfReader::wide_bits_slow(unsigned n) {
  if (n > bits_remaining()) {
    failed = true;
    return 0;
  }
  // Near the end of data: two narrower reads, each at most 28 bits.
  const unsigned low = n / 2;
  const uint64_t high = bits(n - low);
  return (high << low) | bits(low);
}

std::optional<uint8_t> SwfReader::read_u8() {
  if (remaining() < 1) {
    failed = true;
    return std::nullopt;
  }
  return u8();
}

std::optional<uint16_t> SwfReader::read_u16() {
  if (remaining() < 2) {
    failed = true;
    return std::nullopt;
  }
  return u16();
}

std::optional<uint32_t> SwfReader::read_u32() {
  if (remaining() < 4) {
    failed = true;
    return std::nullopt;
  }
  return u32();
}

// The span points into data; seek clears the window, so the next bit read starts at the following
// byte.
std::span<const uint8_t> SwfReader::bytes(uint64_t n) {
  align();
  if (remaining() < n) {
    failed = true;
    return {};
  }
  const uint64_t at = pos();
  seek(at + n);
  return data.subspan(at, n);
}

std::optional<std::span<const uint8_t>> SwfReader::read_bytes(uint64_t n) {
  align();
  if (remaining() < n) {
    failed = true;
    return std::nullopt;
  }
  return bytes(n);
}

// The file order is xmin, xmax, ymin, ymax after a 5-bit width; Rect takes xmin, ymin, xmax, ymax.
// A width of 0 makes every field 0.
Rect rect(SwfReader& r) {
  r.align();
  const unsigned n = r.bits(5);
  const int32_t xmin = r.sbits(n);
  const int32_t xmax = r.sbits(n);
  const int32_t ymin = r.sbits(n);
  const int32_t ymax = r.sbits(n);
  r.align();
  return Rect{twips_to_pixels(xmin), twips_to_pixels(ymin), twips_to_pixels(xmax),
              twips_to_pixels(ymax)};
}

// The scale pair (a, d) and the pair (b, c) are optional, each with its own width, and keep
// IDENTITY_MATRIX values when their flag is 0. Translation is always present.
Matrix matrix(SwfReader& r) {
  r.align();
  Matrix m = IDENTITY_MATRIX;
  if (r.bits(1)) {
    const unsigned n = r.bits(5);
    m.a = fixed16_to_float(r.sbits(n));
    m.d = fixed16_to_float(r.sbits(n));
  }
  if (r.bits(1)) {
    const unsigned n = r.bits(5);
    m.b = fixed16_to_float(r.sbits(n));
    m.c = fixed16_to_float(r.sbits(n));
  }
  const unsigned n = r.bits(5);
  m.tx = twips_to_pixels(r.sbits(n));
  m.ty = twips_to_pixels(r.sbits(n));
  r.align();
  return m;
}

// The add flag precedes the multiply flag, yet the multiply terms are read first. Both groups
// share the 4-bit width.
ColorTransform cxform_with_alpha(SwfReader& r) {
  r.align();
  const bool has_add = r.bits(1);
  const bool has_mult = r.bits(1);
  const unsigned n = r.bits(4);
  ColorTransform cx = IDENTITY_COLOR_TRANSFORM;
  if (has_mult) {
    // 8.8 fixed point: 256 reads as 1.0.
    cx.mult.r = fixed8_to_float(r.sbits(n));
    cx.mult.g = fixed8_to_float(r.sbits(n));
    cx.mult.b = fixed8_to_float(r.sbits(n));
    cx.mult.a = fixed8_to_float(r.sbits(n));
  }
  if (has_add) {
    // Signed, so -255 gives -1.0.
    cx.add.r = byte_to_unit(r.sbits(n));
    cx.add.g = byte_to_unit(r.sbits(n));
    cx.add.b = byte_to_unit(r.sbits(n));
    cx.add.a = byte_to_unit(r.sbits(n));
  }
  r.align();
  return cx;
}

// failed is not cleared here, so a reader that had already failed also yields nothing.
std::optional<Rect> read_rect(SwfReader& r) {
  const Rect rect_read = rect(r);
  if (r.failed) return std::nullopt;
  return rect_read;
}

std::optional<Matrix> read_matrix(SwfReader& r) {
  const Matrix m = matrix(r);
  if (r.failed) return std::nullopt;
  return m;
}

std::optional<ColorTransform> read_cxform_with_alpha(SwfReader& r) {
  const ColorTransform cx = cxform_with_alpha(r);
  if (r.failed) return std::nullopt;
  return cx;
}

namespace {

// The bytes of a SWF STRING, its terminator consumed; nothing (and the failure) without one.
std::optional<std::span<const uint8_t>> string_bytes(SwfReader& r) {
  r.align();
  auto rest = r.rest();
  auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  // No terminator before the end: the position stays where it was.
  if (zero == rest.end()) {
    r.failed = true;
    return std::nullopt;
  }
  const auto bytes = rest.first(static_cast<size_t>(zero - rest.begin()));
  // Example: 'a', 'b', 0 gives a two-byte span and advances pos by three.
  r.seek(r.pos() + bytes.size() + 1);
  return bytes;
}

}  // namespace

std::optional<std::string> read_string(SwfReader& r) {
  const auto bytes = string_bytes(r);
  if (!bytes) return std::nullopt;
  return decode_utf8_lossy(*bytes);
}

std::optional<std::pmr::string> read_string(SwfReader& r, std::pmr::memory_resource* memory) {
  const auto bytes = string_bytes(r);
  if (!bytes) return std::nullopt;
  // Valid text, the usual case, is copied once; anything else goes through the decoder.
  if (is_valid_utf8(*bytes)) {
    return std::pmr::string(reinterpret_cast<const char*>(bytes->data()), bytes->size(), memory);
  }
  return std::pmr::string(decode_utf8_lossy(*bytes), memory);
}

std::string swf_string(SwfReader& r) {
  auto s = read_string(r);
  return s ? std::move(*s) : std::string{};
}

Rgba rgb(SwfReader& r) {
  const uint8_t red = r.u8();
  const uint8_t green = r.u8();
  const uint8_t blue = r.u8();
  return Rgba{byte_to_unit(red), byte_to_unit(green), byte_to_unit(blue), 1};
}

Rgba rgba(SwfReader& r) {
  const uint8_t red = r.u8();
  const uint8_t green = r.u8();
  const uint8_t blue = r.u8();
  const uint8_t alpha = r.u8();
  return Rgba{byte_to_unit(red), byte_to_unit(green), byte_to_unit(blue), byte_to_unit(alpha)};
}

// Checking three whole bytes first means a short color consumes nothing.
std::optional<Rgba> read_rgb(SwfReader& r) {
  if (r.remaining() < 3) {
    r.failed = true;
    return std::nullopt;
  }
  return rgb(r);
}

std::optional<Rgba> read_rgba(SwfReader& r) {
  if (r.remaining() < 4) {
    r.failed = true;
    return std::nullopt;
  }
  return rgba(r);
}

namespace {

// Length of the well-formed UTF-8 sequence at bytes[i], or of its maximal ill-formed subpart
// (at least 1) with ok = false.
size_t utf8_sequence(std::span<const uint8_t> bytes, size_t i, bool& ok) {
  const uint8_t b0 = bytes[i];
  ok = false;
  if (b0 < 0x80) {
    ok = true;
    return 1;
  }
  size_t need = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // A second byte of at least A0 excludes overlong forms.
    if (b0 == 0xE0) lo = 0xA0;
    // Stopping at 9F excludes surrogates.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // Starting at 90 excludes overlong forms.
    if (b0 == 0xF0) lo = 0x90;
    // Stopping at 8F keeps code points at or below U+10FFFF.
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5 to FF and stray continuation bytes are one-byte ill-formed subparts.
    return 1;
  }
  size_t len = 1;
  for (size_t k = 0; k < need; ++k) {
    // At the end of the bytes, or on an out-of-range byte, the bytes so far form one ill-formed
    // subpart. Example: E2 82 41 returns 2, and 41 is then read on its own.
    if (i + len >= bytes.size()) return len;
    const uint8_t b = bytes[i + len];
    const uint8_t min = k == 0 ? lo : 0x80;
    const uint8_t max = k == 0 ? hi : 0xBF;
    if (b < min || b > max) return len;
    ++len;
  }
  ok = true;
  return len;
}

}  // namespace

// The output can outgrow the reservation, since one stray byte becomes the three bytes of U+FFFD.
std::string decode_utf8_lossy(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    bool ok = false;
    const size_t len = utf8_sequence(bytes, i, ok);
    if (ok) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += len;
  }
  return out;
}

// Stops at the first ill-formed sequence.
bool is_valid_utf8(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    bool ok = false;
    i += utf8_sequence(bytes, i, ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace velmora
