/*
 * Builds SWF bytes for tests. A BitWriter packs bit fields most significant bit first into a
 * pending byte, zero-pads that byte whenever a byte write or a record needs alignment, and writes
 * integers little-endian. Records size their fields with sbits_needed, tag() frames a body, and
 * fws(), cws() and movie() wrap bodies in the 8-byte file header.
 */
#include "support/swf_builder.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace velmora::test {

BitWriter& BitWriter::align() {
  if (bits_used > 0) {
    bytes.push_back(cur);
    cur = 0;
    bits_used = 0;
  }
  return *this;
}

BitWriter& BitWriter::ub(unsigned n, uint32_t value) {
  // Walks bits from n-1 down to 0 and puts each in the next free position of cur, from bit 7 down;
  // e.g. ub(3, 5) on an empty byte sets bits 7 and 5, giving 0xA0. Positions of 32 or above are
  // written as 0.
  for (unsigned i = n; i-- > 0;) {
    const uint32_t bit = i < 32 ? (value >> i) & 1u : 0u;
    cur = static_cast<uint8_t>(cur | (bit << (7 - bits_used)));
    if (++bits_used == 8) {
      bytes.push_back(cur);
      cur = 0;
      bits_used = 0;
    }
  }
  return *this;
}

// Two's complement supplies the sign: the low n bits of the cast value are written, so sb(4, -5)
// writes 1011.
BitWriter& BitWriter::sb(unsigned n, int32_t value) { return ub(n, static_cast<uint32_t>(value)); }

BitWriter& BitWriter::u8(uint8_t v) {
  align();
  bytes.push_back(v);
  return *this;
}

// Little-endian: u16(0x1234) writes 0x34 then 0x12.
BitWriter& BitWriter::u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }

BitWriter& BitWriter::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }

BitWriter& BitWriter::raw(const Bytes& b) {
  align();
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}

BitWriter& BitWriter::string(const std::string& s) {
  align();
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
  return *this;
}

BitWriter& BitWriter::rgb(uint8_t r, uint8_t g, uint8_t b) { return u8(r).u8(g).u8(b); }

BitWriter& BitWriter::rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return u8(r).u8(g).u8(b).u8(a);
}

unsigned sbits_needed(std::initializer_list<int32_t> values) {
  unsigned n = 1;
  for (int32_t v : values) {
    // n only grows across values, so it ends wide enough for all of them; e.g. for -5 it steps
    // through 1, 2 and 3 and stops at 4, whose range is -8..7.
    while (n < 32) {
      const int64_t lo = -(int64_t{1} << (n - 1));
      const int64_t hi = (int64_t{1} << (n - 1)) - 1;
      if (v >= lo && v <= hi) break;
      ++n;
    }
  }
  return n;
}

unsigned ubits_needed(std::initializer_list<uint32_t> values) {
  unsigned n = 0;
  for (uint32_t v : values) {
    while (n < 32 && (v >> n) != 0) ++n;
  }
  return n;
}

BitWriter& BitWriter::rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  align();
  const unsigned n = sbits_needed({xmin, xmax, ymin, ymax});
  ub(5, n).sb(n, xmin).sb(n, xmax).sb(n, ymin).sb(n, ymax);
  return align();
}

BitWriter& BitWriter::matrix(std::optional<std::pair<int32_t, int32_t>> scale,
                             std::optional<std::pair<int32_t, int32_t>> rotate, int32_t tx,
                             int32_t ty) {
  align();
  for (const auto& pair : {scale, rotate}) {
    ub(1, pair ? 1 : 0);
    if (pair) {
      const unsigned n = sbits_needed({pair->first, pair->second});
      ub(5, n).sb(n, pair->first).sb(n, pair->second);
    }
  }
  // With both offsets zero the count is 0 and sb writes no bits, the shortest encoding.
  const unsigned n = (tx == 0 && ty == 0) ? 0 : sbits_needed({tx, ty});
  ub(5, n).sb(n, tx).sb(n, ty);
  return align();
}

BitWriter& BitWriter::cxform(std::optional<std::array<int32_t, 4>> mult,
                             std::optional<std::array<int32_t, 4>> add) {
  align();
  unsigned n = 1;
  for (const auto& terms : {mult, add}) {
    if (terms) n = std::max(n, sbits_needed({(*terms)[0], (*terms)[1], (*terms)[2], (*terms)[3]}));
  }
  // The add flag comes before the mult flag in the bits, but the terms are written multipliers
  // first, all at one shared width of at least 1.
  ub(1, add ? 1 : 0).ub(1, mult ? 1 : 0).ub(4, n);
  for (const auto& terms : {mult, add}) {
    if (terms) {
      for (int32_t v : *terms) sb(n, v);
    }
  }
  return align();
}

Bytes BitWriter::finish() {
  align();
  return bytes;
}

Bytes tag(uint16_t code, const Bytes& body, bool force_long) {
  BitWriter w;
  // A short header keeps the length in the low six bits, so 0x3F there means a 32-bit length
  // follows; e.g. show_frame() is code 1 with length 0, giving bytes 0x40 0x00.
  if (body.size() >= 63 || force_long) {
    w.u16(static_cast<uint16_t>((code << 6) | 0x3F)).u32(static_cast<uint32_t>(body.size()));
  } else {
    w.u16(static_cast<uint16_t>((code << 6) | body.size()));
  }
  return w.raw(body).finish();
}

Bytes end_tag() { return tag(0, {}); }
Bytes show_frame() { return tag(1, {}); }

Bytes header_body(int32_t width_twips, int32_t height_twips, uint16_t rate_8_8,
                  uint16_t frame_count) {
  return BitWriter{}.rect(0, width_twips, 0, height_twips).u16(rate_8_8).u16(frame_count).finish();
}

Bytes fws(const Bytes& body, uint8_t version) {
  BitWriter w;
  // The length counts the 8 header bytes: three signature bytes, the version byte and this 32-bit
  // field.
  w.u8('F').u8('W').u8('S').u8(version).u32(static_cast<uint32_t>(body.size() + 8));
  return w.raw(body).finish();
}

Bytes zlib_compress(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes packed(size);
  if (compress2(packed.data(), &size, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(size);
  return packed;
}

Bytes cws(const Bytes& body, uint8_t version) {
  const Bytes packed = zlib_compress(body);
  BitWriter w;
  // The length field holds the uncompressed body size plus 8, not the size of the packed bytes
  // that follow.
  w.u8('C').u8('W').u8('S').u8(version).u32(static_cast<uint32_t>(body.size() + 8));
  return w.raw(packed).finish();
}

Bytes movie(int32_t width_px, int32_t height_px, const std::vector<Bytes>& tags,
            uint16_t rate_8_8) {
  // Pixels become twips at 20 per pixel; e.g. 550 pixels is 11000 twips.
  Bytes body = header_body(width_px * 20, height_px * 20, rate_8_8);
  for (const auto& t : tags) body.insert(body.end(), t.begin(), t.end());
  return fws(body);
}

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes with_length_field(Bytes file, uint32_t length) {
  // Overwrites bytes 4 to 7 little-endian; the file must hold at least 8 bytes.
  for (int k = 0; k < 4; ++k) file[4 + k] = static_cast<uint8_t>(length >> (8 * k));
  return file;
}

Bytes incompressible(size_t n) {
  // The fixed seed makes the bytes the same on every run; each byte is the top 8 bits of one
  // 32-bit draw.
  std::mt19937 bits(12345);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(bits() >> 24);
  return out;
}

}  // namespace velmora::test
