#pragma once
// Bit-and-byte reader over one tag body, and the readers of the basic SWF records.
// Every read returns std::nullopt when the data end inside the item being read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "swf/records.h"

namespace velmora {

struct SwfReader {
  std::span<const uint8_t> data;
  uint64_t pos = 0;       // next byte not yet fetched
  uint8_t cur = 0;        // byte being consumed bit by bit
  uint8_t bits_left = 0;  // unread low bits of cur

  explicit SwfReader(std::span<const uint8_t> bytes) : data(bytes) {}

  void align() { bits_left = 0; }
  std::optional<uint8_t> read_u8();
  std::optional<uint16_t> read_u16();
  std::optional<int16_t> read_i16();
  std::optional<uint32_t> read_u32();
  // UB[n]: n bits, most significant first. More than 32 bits are all consumed and the value
  // keeps its low 32 bits (only the text records ask for that).
  std::optional<uint32_t> read_bits(unsigned n);
  // SB[n]: sign-extended from bit n-1 when 0 < n < 32.
  std::optional<int32_t> read_sbits(unsigned n);
  // The rare field of more than 32 bits (text records): all consumed, the low 32 bits kept.
  std::optional<uint32_t> read_wide_bits(unsigned n);
  std::span<const uint8_t> rest() const;
  // Bytes left from pos to the end.
  uint64_t remaining() const { return pos < data.size() ? data.size() - pos : 0; }
  // Takes the next n whole bytes (after align), or nothing when fewer are left.
  std::optional<std::span<const uint8_t>> read_bytes(uint64_t n);
};

// Bit fields are read for every edge of every shape: defined here so they inline.
inline std::optional<uint32_t> SwfReader::read_bits(unsigned n) {
  if (n > 32) return read_wide_bits(n);
  if (n == 0) return 0u;
  if (n > bits_left + 8 * remaining()) return std::nullopt;
  // Gather whole bytes into a 64-bit window (at most 7 + 32 bits), then cut the field out.
  uint64_t window = cur & ((1u << bits_left) - 1u);
  unsigned have = bits_left;
  while (have < n) {
    cur = data[pos++];
    window = (window << 8) | cur;
    have += 8;
  }
  bits_left = static_cast<uint8_t>(have - n);
  return static_cast<uint32_t>(window >> bits_left);
}

inline std::optional<int32_t> SwfReader::read_sbits(unsigned n) {
  auto bits = read_bits(n);
  if (!bits) return std::nullopt;
  uint32_t v = *bits;
  if (n > 0 && n < 32 && ((v >> (n - 1)) & 1u)) v |= ~0u << n;
  return static_cast<int32_t>(v);
}

std::optional<Rect> read_rect(SwfReader& reader);
std::optional<Matrix> read_matrix(SwfReader& reader);
std::optional<ColorTransform> read_cxform_with_alpha(SwfReader& reader);
// SWF STRING: zero-terminated, decoded as UTF-8 with U+FFFD for ill-formed sequences.
std::optional<std::string> read_string(SwfReader& reader);
std::optional<Rgba> read_rgb(SwfReader& reader);
std::optional<Rgba> read_rgba(SwfReader& reader);

// Unit conversions applied once at load.
inline float twips_to_pixels(int64_t twips) { return static_cast<float>(twips) / 20.0f; }
inline float fixed16_to_float(int32_t v) { return static_cast<float>(v) * (1.0f / 65536.0f); }
inline float fixed8_to_float(int32_t v) { return static_cast<float>(v) * 0.00390625f; }
inline float byte_to_unit(int32_t v) { return static_cast<float>(v) / 255.0f; }

// Lossy UTF-8 decoding (maximal-subpart replacement), shared with the settings reader's needs.
std::string decode_utf8_lossy(std::span<const uint8_t> bytes);
bool is_valid_utf8(std::span<const uint8_t> bytes);

}  // namespace velmora
