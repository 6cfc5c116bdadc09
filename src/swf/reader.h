#pragma once
// Bit-and-byte reader over one tag body, and the readers of the basic SWF records.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>

#include "swf/records.h"

namespace velmora {

// The plain reads (u8, bits, ...) give 0 past the end and set failed, which stays set, so a
// record reader reads its fields in file order and checks failed once at the end (and inside
// every count-driven loop). A read that fails consumes nothing. The read_* forms give nothing
// instead.
//
// The unread bits sit in a 64-bit window refilled by one unaligned load. A load may run past
// the end of data into the slack bytes that follow it in the same buffer (the next tag, or the
// padding of the movie body); those bits are never handed out as data.
struct SwfReader {
  std::span<const uint8_t> data;
  bool failed = false;  // some read ran past the end

  // slack: how many bytes after the end of bytes belong to the same buffer and may be loaded.
  explicit SwfReader(std::span<const uint8_t> bytes, uint64_t slack = 0)
      : data(bytes), load_limit_(bytes.size() + slack) {}

  // A reader over length bytes from first (within data), whose loads may run to this one's
  // limit.
  SwfReader part(uint64_t first, uint64_t length) const {
    return SwfReader(data.subspan(first, length), load_limit_ - first - length);
  }

  // The next byte not yet touched by a read: a partly read byte counts as read.
  uint64_t pos() const { return fetch_ - count_ / 8; }
  // Continues at a whole byte (at most the end), dropping any unread bits.
  void seek(uint64_t byte) {
    fetch_ = byte < data.size() ? byte : data.size();
    window_ = 0;
    count_ = 0;
  }
  // Drops the unread bits of a partly read byte.
  void align() {
    const unsigned drop = count_ & 7u;
    window_ <<= drop;
    count_ -= drop;
  }
  // Bytes left from pos to the end.
  uint64_t remaining() const { return data.size() - pos(); }
  // Bits left from the next unread bit to the end.
  uint64_t bits_remaining() const { return count_ + 8 * (data.size() - fetch_); }

  // After align: one byte, or two or four little-endian bytes.
  uint8_t u8() {
    align();
    return static_cast<uint8_t>(bits(8));
  }
  uint16_t u16() {
    align();
    const uint32_t v = bits(16);
    return static_cast<uint16_t>((v >> 8) | ((v & 0xFFu) << 8));
  }
  uint32_t u32() {
    align();
    return __builtin_bswap32(bits(32));
  }
  // UB[n] for any n (more than 32: all consumed, the low 32 bits kept); SB[n] sign-extended
  // from bit n-1 when 0 < n < 32.
  uint32_t bits(unsigned n);
  int32_t sbits(unsigned n);
  // UB[n] for n <= 56: several fields read at once, the first in the high bits.
  uint64_t wide_bits(unsigned n);

  std::optional<uint8_t> read_u8();
  std::optional<uint16_t> read_u16();
  std::optional<uint32_t> read_u32();
  std::optional<uint32_t> read_bits(unsigned n);
  std::optional<int32_t> read_sbits(unsigned n);
  std::span<const uint8_t> rest() const { return data.subspan(pos()); }
  // The next n whole bytes (after align); empty when fewer are left.
  std::span<const uint8_t> bytes(uint64_t n);
  std::optional<std::span<const uint8_t>> read_bytes(uint64_t n);

 private:
  uint64_t window_ = 0;      // unread bits, the next one in bit 63
  uint64_t fetch_ = 0;       // the next byte of data to enter the window
  uint64_t load_limit_ = 0;  // loads stay below data.data() + load_limit_
  unsigned count_ = 0;       // how many top bits of the window are unread data

  uint32_t bits_slow(unsigned n);
  uint64_t wide_bits_slow(unsigned n);
  void fill();
  // Refills the window from the 8 bytes at fetch_, which must lie within data.
  void load_word();
  uint64_t take(unsigned n) {
    const uint64_t v = (window_ >> 1) >> (63 - n);
    window_ <<= n;
    count_ -= n;
    return v;
  }
};

// Bit fields are read for every edge of every shape: defined here so they inline. A field of
// up to 56 bits needs at most one load, and only when the window runs short.
inline void SwfReader::load_word() {
  uint64_t word = 0;
  std::memcpy(&word, data.data() + fetch_, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  window_ |= word >> count_;
  fetch_ += (63 - count_) >> 3;
  count_ |= 56;
}

inline uint32_t SwfReader::bits(unsigned n) {
  if (count_ < n) [[unlikely]] {
    if (n > 56 || fetch_ + 8 > data.size()) return bits_slow(n);
    load_word();
  }
  return static_cast<uint32_t>(take(n));
}

inline uint64_t SwfReader::wide_bits(unsigned n) {
  if (count_ < n) [[unlikely]] {
    if (fetch_ + 8 > data.size()) return wide_bits_slow(n);
    load_word();
  }
  return take(n);
}

// The low n bits of v as a signed n-bit value, 1 <= n <= 64.
inline int64_t sign_extend(uint64_t v, unsigned n) {
  const unsigned shift = 64 - n;
  return static_cast<int64_t>(v << shift) >> shift;
}

inline int32_t SwfReader::sbits(unsigned n) {
  const uint32_t v = bits(n);
  // Wider than 32 keeps the low 32 bits, which read as a 32-bit value; 0 bits read as 0.
  const unsigned width = n == 0 ? 1 : (n > 32 ? 32 : n);
  return static_cast<int32_t>(sign_extend(v, width));
}

inline std::optional<uint32_t> SwfReader::read_bits(unsigned n) {
  if (n > bits_remaining()) {
    failed = true;
    return std::nullopt;
  }
  return bits(n);
}

inline std::optional<int32_t> SwfReader::read_sbits(unsigned n) {
  if (n > bits_remaining()) {
    failed = true;
    return std::nullopt;
  }
  return sbits(n);
}

// The record readers, each giving nothing when the reader has failed by the record's end.
std::optional<Rect> read_rect(SwfReader& reader);
std::optional<Matrix> read_matrix(SwfReader& reader);
std::optional<ColorTransform> read_cxform_with_alpha(SwfReader& reader);
// SWF STRING: zero-terminated, decoded as UTF-8 with U+FFFD for ill-formed sequences.
std::optional<std::string> read_string(SwfReader& reader);
// The same, the text allocated from memory.
std::optional<std::pmr::string> read_string(SwfReader& reader, std::pmr::memory_resource* memory);
std::optional<Rgba> read_rgb(SwfReader& reader);
std::optional<Rgba> read_rgba(SwfReader& reader);

// The plain forms: past the end their fields read as 0 and the reader's failure is set (a
// STRING without its zero byte is empty and leaves the position alone).
Rect rect(SwfReader& reader);
Matrix matrix(SwfReader& reader);
ColorTransform cxform_with_alpha(SwfReader& reader);
std::string swf_string(SwfReader& reader);
Rgba rgb(SwfReader& reader);
Rgba rgba(SwfReader& reader);

// Unit conversions applied once at load.
inline float twips_to_pixels(int64_t twips) {
  // Below 2^24 in magnitude, the multiply by the double nearest 1/20 rounds to the same float
  // as the division (the unit tests check every such value), and it is several times faster.
  if (twips > -(int64_t{1} << 24) && twips < (int64_t{1} << 24)) {
    return static_cast<float>(static_cast<double>(twips) * 0.05);
  }
  return static_cast<float>(twips) / 20.0f;
}
inline float fixed16_to_float(int32_t v) {
  return static_cast<float>(v) * (1.0f / 65536.0f);
}
inline float fixed8_to_float(int32_t v) {
  return static_cast<float>(v) * 0.00390625f;
}
inline float byte_to_unit(int32_t v) {
  return static_cast<float>(v) / 255.0f;
}

// Lossy UTF-8 decoding (maximal-subpart replacement), shared with the settings reader's needs.
std::string decode_utf8_lossy(std::span<const uint8_t> bytes);
bool is_valid_utf8(std::span<const uint8_t> bytes);

}  // namespace velmora
