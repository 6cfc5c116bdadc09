#pragma once
// Bit-and-byte reader over one tag body, and the readers of the basic SWF records.
// Every read returns std::nullopt when the data end inside the item being read.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>

#include "swf/records.h"

namespace velmora {

// Two ways to read: the plain reads (u8, bits, ...) give 0 past the end and set failed, which
// stays set, so a record reader reads its fields in file order and checks failed once at the
// end (and inside every count-driven loop); the read_* forms give nothing instead.
struct SwfReader {
  std::span<const uint8_t> data;
  uint64_t pos = 0;       // next byte not yet fetched
  uint8_t bits_left = 0;  // unread low bits of data[pos - 1]
  bool failed = false;    // some read ran past the end

  explicit SwfReader(std::span<const uint8_t> bytes) : data(bytes) {}

  void align() { bits_left = 0; }
  // Bytes left from pos to the end.
  uint64_t remaining() const { return pos < data.size() ? data.size() - pos : 0; }
  // Bits left from the next unread bit to the end.
  uint64_t bits_remaining() const { return bits_left + 8 * remaining(); }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  // UB[n] for n up to 32 (more: all consumed, the low 32 bits kept); SB[n] sign-extended from
  // bit n-1 when 0 < n < 32.
  uint32_t bits(unsigned n);
  int32_t sbits(unsigned n);

  std::optional<uint8_t> read_u8();
  std::optional<uint16_t> read_u16();
  std::optional<int16_t> read_i16();
  std::optional<uint32_t> read_u32();
  std::optional<uint32_t> read_bits(unsigned n);
  std::optional<int32_t> read_sbits(unsigned n);
  // The rare field of more than 32 bits (text records): all consumed, the low 32 bits kept.
  std::optional<uint32_t> read_wide_bits(unsigned n);
  std::span<const uint8_t> rest() const;
  // Takes the next n whole bytes (after align), or nothing when fewer are left.
  std::optional<std::span<const uint8_t>> read_bytes(uint64_t n);

 private:
  uint32_t bits_near_end(unsigned n);
};

// Bit fields are read for every edge of every shape: defined here so they inline. Away from the
// end of the data one unaligned 64-bit load holds any field of up to 32 bits.
inline uint32_t SwfReader::bits(unsigned n) {
  if (n == 0) return 0;
  const uint64_t byte = bits_left ? pos - 1 : pos;  // holds the next unread bit
  if (n > 32 || byte + 8 > data.size()) return bits_near_end(n);
  uint64_t window = 0;
  std::memcpy(&window, data.data() + byte, 8);
  if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
  const unsigned skip = bits_left ? 8u - bits_left : 0u;
  const unsigned end = skip + n;
  pos = byte + (end + 7) / 8;
  bits_left = static_cast<uint8_t>((8 - end % 8) % 8);
  return static_cast<uint32_t>((window << skip) >> (64 - n));
}

inline int32_t SwfReader::sbits(unsigned n) {
  uint32_t v = bits(n);
  if (n > 0 && n < 32 && ((v >> (n - 1)) & 1u)) v |= ~0u << n;
  return static_cast<int32_t>(v);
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

std::optional<Rect> read_rect(SwfReader& reader);
std::optional<Matrix> read_matrix(SwfReader& reader);
std::optional<ColorTransform> read_cxform_with_alpha(SwfReader& reader);
// SWF STRING: zero-terminated, decoded as UTF-8 with U+FFFD for ill-formed sequences.
std::optional<std::string> read_string(SwfReader& reader);
// The same, the text allocated from memory.
std::optional<std::pmr::string> read_string(SwfReader& reader, std::pmr::memory_resource* memory);
std::optional<Rgba> read_rgb(SwfReader& reader);
// The plain forms: past the end they give 0 and set the reader's failure.
Rgba rgb(SwfReader& reader);
Rgba rgba(SwfReader& reader);
std::optional<Rgba> read_rgba(SwfReader& reader);

// Unit conversions applied once at load.
inline float twips_to_pixels(int64_t twips) {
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
