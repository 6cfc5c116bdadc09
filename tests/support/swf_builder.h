#pragma once
// Builds SWF bytes in tests, a field at a time, mirroring the reader: UB/SB bit fields with
// byte alignment, the basic records, tag framing and the FWS/CWS containers.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "swf/records.h"

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

struct BitWriter {
  Bytes bytes;
  uint8_t cur = 0;
  unsigned bits_used = 0;  // bits of cur already filled, 0..7

  // Flushes a partly filled byte (zero bits pad it).
  BitWriter& align();
  BitWriter& ub(unsigned n, uint32_t value);
  BitWriter& sb(unsigned n, int32_t value);
  BitWriter& u8(uint8_t v);
  BitWriter& u16(uint16_t v);
  BitWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  BitWriter& u32(uint32_t v);
  BitWriter& raw(const Bytes& b);
  // Zero-terminated.
  BitWriter& string(const std::string& s);
  BitWriter& rgb(uint8_t r, uint8_t g, uint8_t b);
  BitWriter& rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Coordinates in twips.
  BitWriter& rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
  // Raw SWF units: scale/rotate in 16.16, translation in twips.
  BitWriter& matrix(std::optional<std::pair<int32_t, int32_t>> scale,
                    std::optional<std::pair<int32_t, int32_t>> rotate, int32_t tx, int32_t ty);
  // Raw SWF units: multipliers in 8.8, offsets in -255..255.
  BitWriter& cxform(std::optional<std::array<int32_t, 4>> mult,
                    std::optional<std::array<int32_t, 4>> add);
  Bytes finish();
};

// Smallest n such that every value fits SB[n] (at least 1).
unsigned sbits_needed(std::initializer_list<int32_t> values);
// Smallest n such that every value fits UB[n] (0 for all zeros).
unsigned ubits_needed(std::initializer_list<uint32_t> values);

// One tag; the long form is used when the body is 63 bytes or longer, or when forced.
Bytes tag(uint16_t code, const Bytes& body, bool force_long = false);
Bytes end_tag();
Bytes show_frame();

// Header fields after the signature: stage RECT (twips), rate (8.8), frame count.
Bytes header_body(int32_t width_twips, int32_t height_twips, uint16_t rate_8_8 = 0x1800,
                  uint16_t frame_count = 1);
// "FWS" container; the length field holds the uncompressed size.
Bytes fws(const Bytes& body, uint8_t version = 10);
// One zlib (RFC 1950) stream.
Bytes zlib_compress(const Bytes& data);
// "CWS" container: the body zlib-compressed.
Bytes cws(const Bytes& body, uint8_t version = 10);
// A whole movie: header, then the tags concatenated.
Bytes movie(int32_t width_px, int32_t height_px, const std::vector<Bytes>& tags,
            uint16_t rate_8_8 = 0x1800);

Bytes concat(const std::vector<Bytes>& parts);

// The SWF file with `length` in its length field (bytes 4 to 7), whatever the body holds.
Bytes with_length_field(Bytes file, uint32_t length);

// `n` pseudo-random bytes, the same each time: deflate cannot shrink them, so a stream of them is
// about as long as its body.
Bytes incompressible(size_t n);

}  // namespace velmora::test
