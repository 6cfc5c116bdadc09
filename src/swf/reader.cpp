#include "swf/reader.h"

#include <algorithm>

namespace velmora {

LoadError unreadable_header_error() { return {"unreadable SWF header"}; }
LoadError unreadable_error(const char* word, unsigned tag_code) {
  return {std::string("unreadable ") + word + " (tag " + std::to_string(tag_code) + ")"};
}
LoadError unreadable_sprite_error() { return unreadable_error("sprite", 39); }
LoadError truncated_tag_error() { return {"truncated SWF tag"}; }

std::optional<uint8_t> SwfReader::read_u8() {
  align();
  if (pos >= data.size()) return std::nullopt;
  return data[pos++];
}

std::optional<uint16_t> SwfReader::read_u16() {
  align();
  if (remaining() < 2) return std::nullopt;
  const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
  pos += 2;
  return v;
}

std::optional<int16_t> SwfReader::read_i16() {
  auto v = read_u16();
  if (!v) return std::nullopt;
  return static_cast<int16_t>(*v);
}

std::optional<uint32_t> SwfReader::read_u32() {
  align();
  if (remaining() < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | data[pos + i];
  pos += 4;
  return v;
}

std::optional<uint32_t> SwfReader::read_wide_bits(unsigned n) {
  // Drop the high part first, then read the low 32 bits.
  while (n > 32) {
    const unsigned drop = n - 32 < 32 ? n - 32 : 32;
    if (!read_bits(drop)) return std::nullopt;
    n -= drop;
  }
  return read_bits(n);
}

std::span<const uint8_t> SwfReader::rest() const {
  if (pos >= data.size()) return {};
  return data.subspan(pos);
}

std::optional<std::span<const uint8_t>> SwfReader::read_bytes(uint64_t n) {
  align();
  if (remaining() < n) return std::nullopt;
  auto bytes = data.subspan(pos, n);
  pos += n;
  return bytes;
}

std::optional<Rect> read_rect(SwfReader& r) {
  r.align();
  auto nbits = r.read_bits(5);
  if (!nbits) return std::nullopt;
  int32_t v[4] = {0, 0, 0, 0};  // file order: xmin, xmax, ymin, ymax
  for (auto& field : v) {
    auto s = r.read_sbits(*nbits);
    if (!s) return std::nullopt;
    field = *s;
  }
  r.align();
  return Rect{twips_to_pixels(v[0]), twips_to_pixels(v[2]), twips_to_pixels(v[1]),
              twips_to_pixels(v[3])};
}

namespace {

// Reads a pair of SB[n] fields preceded by their 5-bit width.
std::optional<std::pair<int32_t, int32_t>> read_sbits_pair(SwfReader& r) {
  auto n = r.read_bits(5);
  if (!n) return std::nullopt;
  auto first = r.read_sbits(*n);
  if (!first) return std::nullopt;
  auto second = r.read_sbits(*n);
  if (!second) return std::nullopt;
  return std::pair{*first, *second};
}

}  // namespace

std::optional<Matrix> read_matrix(SwfReader& r) {
  r.align();
  Matrix m = IDENTITY_MATRIX;
  auto has_scale = r.read_bits(1);
  if (!has_scale) return std::nullopt;
  if (*has_scale) {
    auto scale = read_sbits_pair(r);
    if (!scale) return std::nullopt;
    m.a = fixed16_to_float(scale->first);
    m.d = fixed16_to_float(scale->second);
  }
  auto has_rotate = r.read_bits(1);
  if (!has_rotate) return std::nullopt;
  if (*has_rotate) {
    auto rotate = read_sbits_pair(r);
    if (!rotate) return std::nullopt;
    m.b = fixed16_to_float(rotate->first);
    m.c = fixed16_to_float(rotate->second);
  }
  auto translate = read_sbits_pair(r);
  if (!translate) return std::nullopt;
  m.tx = twips_to_pixels(translate->first);
  m.ty = twips_to_pixels(translate->second);
  r.align();
  return m;
}

std::optional<ColorTransform> read_cxform_with_alpha(SwfReader& r) {
  r.align();
  auto has_add = r.read_bits(1);
  auto has_mult = r.read_bits(1);
  auto n = r.read_bits(4);
  if (!has_add || !has_mult || !n) return std::nullopt;
  ColorTransform cx = IDENTITY_COLOR_TRANSFORM;
  auto read_four = [&](Rgba& out, float (*convert)(int32_t)) {
    float* fields[4] = {&out.r, &out.g, &out.b, &out.a};
    for (float* field : fields) {
      auto v = r.read_sbits(*n);
      if (!v) return false;
      *field = convert(*v);
    }
    return true;
  };
  if (*has_mult && !read_four(cx.mult, fixed8_to_float)) return std::nullopt;
  if (*has_add && !read_four(cx.add, byte_to_unit)) return std::nullopt;
  r.align();
  return cx;
}

std::optional<std::string> read_string(SwfReader& r) {
  r.align();
  auto rest = r.rest();
  auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (zero == rest.end()) return std::nullopt;
  const auto length = static_cast<size_t>(zero - rest.begin());
  r.pos += length + 1;
  return decode_utf8_lossy(rest.first(length));
}

std::optional<Rgba> read_rgb(SwfReader& r) {
  auto bytes = r.read_bytes(3);
  if (!bytes) return std::nullopt;
  return Rgba{byte_to_unit((*bytes)[0]), byte_to_unit((*bytes)[1]), byte_to_unit((*bytes)[2]), 1};
}

std::optional<Rgba> read_rgba(SwfReader& r) {
  auto bytes = r.read_bytes(4);
  if (!bytes) return std::nullopt;
  return Rgba{byte_to_unit((*bytes)[0]), byte_to_unit((*bytes)[1]), byte_to_unit((*bytes)[2]),
              byte_to_unit((*bytes)[3])};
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
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t len = 1;
  for (size_t k = 0; k < need; ++k) {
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

bool is_valid_utf8(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    bool ok = false;
    i += utf8_sequence(bytes, i, ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace velmora
