#include "swf/shape.h"

#include <algorithm>

namespace velmora {

namespace {

std::optional<Rgba> read_style_color(SwfReader& r, int version) {
  return version >= 3 ? read_rgba(r) : read_rgb(r);
}

// A style count: u8, extended to the following u16 by 0xFF from DefineShape2 on.
std::optional<uint16_t> read_style_count(SwfReader& r, int version) {
  auto count = r.read_u8();
  if (!count) return std::nullopt;
  if (version > 1 && *count == 0xFF) return r.read_u16();
  return *count;
}

SpreadMode spread_from_bits(unsigned bits) {
  switch (bits) {
    case 1:
      return SpreadMode::Reflect;
    case 2:
      return SpreadMode::Repeat;
    default:
      return SpreadMode::Pad;  // 3 is reserved and reads as pad
  }
}

// Gradient space spans -1..1; the file's matrix maps the 32768-unit square in twips.
Matrix scale_gradient_matrix(Matrix m) {
  m.a *= GRADIENT_SCALE;
  m.b *= GRADIENT_SCALE;
  m.c *= GRADIENT_SCALE;
  m.d *= GRADIENT_SCALE;
  return m;
}

// The file's bitmap matrix is in twips per bitmap pixel.
Matrix scale_bitmap_matrix(Matrix m) {
  m.a /= 20.0f;
  m.b /= 20.0f;
  m.c /= 20.0f;
  m.d /= 20.0f;
  return m;
}

bool is_bitmap_fill_type(uint8_t type) {
  return type >= 0x40 && type <= 0x43;
}

BitmapFill make_bitmap_fill(uint8_t type, uint16_t id, const Matrix& file_matrix) {
  BitmapFill fill;
  fill.bitmap_id = id;
  fill.matrix = scale_bitmap_matrix(file_matrix);
  fill.repeating = (type & 1) == 0;
  fill.smoothed = (type & 2) == 0;
  return fill;
}

struct ShapeBits {
  unsigned fill = 0;
  unsigned line = 0;
};

std::optional<ShapeBits> read_shape_bits(SwfReader& r) {
  auto byte = r.read_u8();
  if (!byte) return std::nullopt;
  return ShapeBits{static_cast<unsigned>(*byte >> 4), static_cast<unsigned>(*byte & 0x0F)};
}

struct Pen {
  int64_t x = 0;
  int64_t y = 0;
};

Point to_pixels(int64_t x, int64_t y) {
  return Point{twips_to_pixels(x), twips_to_pixels(y)};
}

// One edge record after its TypeFlag: StraightFlag, NumBits, then the deltas.
std::optional<Segment> read_edge(SwfReader& r, Pen& pen) {
  auto straight = r.read_bits(1);
  auto num_bits = r.read_bits(4);
  if (!straight || !num_bits) return std::nullopt;
  const unsigned n = *num_bits + 2;
  const Point from = to_pixels(pen.x, pen.y);
  if (*straight) {
    auto general = r.read_bits(1);
    if (!general) return std::nullopt;
    int32_t dx = 0;
    int32_t dy = 0;
    if (*general) {
      auto x = r.read_sbits(n);
      auto y = r.read_sbits(n);
      if (!x || !y) return std::nullopt;
      dx = *x;
      dy = *y;
    } else {
      auto vertical = r.read_bits(1);
      if (!vertical) return std::nullopt;
      auto d = r.read_sbits(n);
      if (!d) return std::nullopt;
      (*vertical ? dy : dx) = *d;
    }
    pen.x += dx;
    pen.y += dy;
    return LineSegment{from, to_pixels(pen.x, pen.y)};
  }
  auto cdx = r.read_sbits(n);
  auto cdy = r.read_sbits(n);
  auto adx = r.read_sbits(n);
  auto ady = r.read_sbits(n);
  if (!cdx || !cdy || !adx || !ady) return std::nullopt;
  const int64_t cx = pen.x + *cdx;
  const int64_t cy = pen.y + *cdy;
  pen.x = cx + *adx;
  pen.y = cy + *ady;
  return CurveSegment{from, to_pixels(cx, cy), to_pixels(pen.x, pen.y)};
}

}  // namespace

std::optional<std::pair<std::vector<FillStyle>, std::vector<LineStyle>>> read_style_arrays(
    SwfReader& reader, int version) {
  reader.align();
  auto fill_count = read_style_count(reader, version);
  if (!fill_count) return std::nullopt;
  std::vector<FillStyle> fills;
  // Every fill style takes at least one byte, so a lying count cannot reserve much.
  fills.reserve(std::min<uint64_t>(*fill_count, reader.remaining()));
  for (unsigned i = 0; i < *fill_count; ++i) {
    auto fill = read_fill_style(reader, version);
    if (!fill) return std::nullopt;
    fills.push_back(std::move(*fill));
  }
  reader.align();
  auto line_count = read_style_count(reader, version);
  if (!line_count) return std::nullopt;
  std::vector<LineStyle> lines;
  lines.reserve(std::min<uint64_t>(*line_count, reader.remaining()));
  for (unsigned i = 0; i < *line_count; ++i) {
    auto width = reader.read_u16();
    if (!width) return std::nullopt;
    auto color = read_style_color(reader, version);
    if (!color) return std::nullopt;
    lines.push_back(LineStyle{*color, twips_to_pixels(*width)});
  }
  return std::pair{std::move(fills), std::move(lines)};
}

std::optional<FillStyle> read_fill_style(SwfReader& reader, int version) {
  auto type = reader.read_u8();
  if (!type) return std::nullopt;
  switch (*type) {
    case 0x00: {
      auto color = read_style_color(reader, version);
      if (!color) return std::nullopt;
      return SolidFill{*color};
    }
    case 0x10:
    case 0x12:
    case 0x13: {
      auto matrix = read_matrix(reader);
      if (!matrix) return std::nullopt;
      auto header = reader.read_u8();
      if (!header) return std::nullopt;
      GradientFill fill;
      fill.matrix = scale_gradient_matrix(*matrix);
      fill.spread = spread_from_bits(*header >> 6);
      const unsigned count = *header & 0x0F;
      fill.stops.reserve(count);
      for (unsigned i = 0; i < count; ++i) {
        auto ratio = reader.read_u8();
        if (!ratio) return std::nullopt;
        auto color = read_style_color(reader, version);
        if (!color) return std::nullopt;
        fill.stops.push_back(GradientStop{byte_to_unit(*ratio), *color});
      }
      if (*type == 0x10) {
        fill.kind = LinearGradient{};
      } else if (*type == 0x12) {
        fill.kind = RadialGradient{};
      } else {
        auto focal = reader.read_i16();
        if (!focal) return std::nullopt;
        fill.kind = FocalGradient{fixed8_to_float(*focal)};
      }
      return fill;
    }
    default:
      break;
  }
  if (!is_bitmap_fill_type(*type)) return std::nullopt;
  auto id = reader.read_u16();
  if (!id) return std::nullopt;
  auto matrix = read_matrix(reader);
  if (!matrix) return std::nullopt;
  return make_bitmap_fill(*type, *id, *matrix);
}

namespace {

// Walks the shape records, handing each edge and each new style group to the sink. Gives false
// when the data end inside a record or the sink refuses.
template <typename Sink>
bool walk_shape_records(SwfReader& reader, int version, Sink& sink) {
  reader.align();
  auto bits = read_shape_bits(reader);
  if (!bits) return false;
  Pen pen;
  uint16_t fill0 = 0;
  uint16_t fill1 = 0;
  uint16_t line = 0;
  for (;;) {
    auto is_edge = reader.read_bits(1);
    if (!is_edge) return false;
    if (*is_edge) {
      auto segment = read_edge(reader, pen);
      if (!segment || !sink.edge(*segment, fill0, fill1, line)) return false;
      continue;
    }
    auto flags = reader.read_bits(5);
    if (!flags) return false;
    if (*flags == 0) return true;  // the end record
    const bool new_styles = *flags & 0x10;
    const bool has_line = *flags & 0x08;
    const bool has_fill1 = *flags & 0x04;
    const bool has_fill0 = *flags & 0x02;
    const bool move_to = *flags & 0x01;
    if (move_to) {
      auto m = reader.read_bits(5);
      if (!m) return false;
      auto x = reader.read_sbits(*m);
      auto y = reader.read_sbits(*m);
      if (!x || !y) return false;
      pen = Pen{*x, *y};
    }
    // Style bits are at most 15, so every index fits 16 bits.
    if (has_fill0) {
      auto v = reader.read_bits(bits->fill);
      if (!v) return false;
      fill0 = static_cast<uint16_t>(*v);
    }
    if (has_fill1) {
      auto v = reader.read_bits(bits->fill);
      if (!v) return false;
      fill1 = static_cast<uint16_t>(*v);
    }
    if (has_line) {
      auto v = reader.read_bits(bits->line);
      if (!v) return false;
      line = static_cast<uint16_t>(*v);
    }
    if (new_styles && version >= 2) {
      auto arrays = read_style_arrays(reader, version);
      if (!arrays) return false;
      sink.styles(std::move(arrays->first), std::move(arrays->second));
      reader.align();
      bits = read_shape_bits(reader);
      if (!bits) return false;
    }
  }
}

struct StyleGroupSink {
  std::vector<StyleGroup> groups;

  bool edge(const Segment& segment, uint16_t fill0, uint16_t fill1, uint16_t line) {
    groups.back().edges.push_back(Edge{segment, fill0, fill1, line});
    return true;
  }
  void styles(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    groups.push_back(StyleGroup{std::move(fills), std::move(lines), {}});
  }
};

// Stores each edge once as it is read and groups a style group's runs when the next begins.
struct PathGroupSink {
  std::vector<PathGroup> groups;
  std::vector<FillStyle> fill_styles;
  std::vector<LineStyle> line_styles;

  bool edge(const Segment& segment, uint16_t fill0, uint16_t fill1, uint16_t line) {
    return append_edge(groups.back().edges, segment, fill0, fill1, line);
  }
  void finish_group() { group_runs(groups.back(), fill_styles, line_styles); }
  void styles(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    finish_group();
    fill_styles = std::move(fills);
    line_styles = std::move(lines);
    groups.emplace_back();
  }
};

}  // namespace

std::optional<std::vector<StyleGroup>> read_shape_records(SwfReader& reader, int version,
                                                          std::vector<FillStyle> fill_styles,
                                                          std::vector<LineStyle> line_styles) {
  StyleGroupSink sink;
  sink.styles(std::move(fill_styles), std::move(line_styles));
  if (!walk_shape_records(reader, version, sink)) return std::nullopt;
  return std::move(sink.groups);
}

std::optional<std::vector<PathGroup>> read_shape_paths(SwfReader& reader, int version,
                                                       std::vector<FillStyle> fill_styles,
                                                       std::vector<LineStyle> line_styles) {
  PathGroupSink sink;
  sink.groups.emplace_back();
  sink.fill_styles = std::move(fill_styles);
  sink.line_styles = std::move(line_styles);
  if (!walk_shape_records(reader, version, sink)) return std::nullopt;
  sink.finish_group();
  return std::move(sink.groups);
}

std::optional<MorphFillStyle> read_morph_fill_style(SwfReader& reader) {
  auto type = reader.read_u8();
  if (!type) return std::nullopt;
  if (*type == 0x00) {
    auto start = read_rgba(reader);
    auto end = read_rgba(reader);
    if (!start || !end) return std::nullopt;
    return MorphFillStyle{SolidFill{*start}, SolidFill{*end}};
  }
  if (*type == 0x10 || *type == 0x12) {
    auto start_matrix = read_matrix(reader);
    if (!start_matrix) return std::nullopt;
    auto end_matrix = read_matrix(reader);
    if (!end_matrix) return std::nullopt;
    auto header = reader.read_u8();
    if (!header) return std::nullopt;
    GradientFill start;
    GradientFill end;
    start.matrix = scale_gradient_matrix(*start_matrix);
    end.matrix = scale_gradient_matrix(*end_matrix);
    if (*type == 0x12) {
      start.kind = RadialGradient{};
      end.kind = RadialGradient{};
    }
    const unsigned count = *header & 0x0F;
    start.stops.reserve(count);
    end.stops.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      auto start_ratio = reader.read_u8();
      if (!start_ratio) return std::nullopt;
      auto start_color = read_rgba(reader);
      if (!start_color) return std::nullopt;
      auto end_ratio = reader.read_u8();
      if (!end_ratio) return std::nullopt;
      auto end_color = read_rgba(reader);
      if (!end_color) return std::nullopt;
      start.stops.push_back(GradientStop{byte_to_unit(*start_ratio), *start_color});
      end.stops.push_back(GradientStop{byte_to_unit(*end_ratio), *end_color});
    }
    return MorphFillStyle{std::move(start), std::move(end)};
  }
  if (!is_bitmap_fill_type(*type)) return std::nullopt;
  auto id = reader.read_u16();
  if (!id) return std::nullopt;
  auto start_matrix = read_matrix(reader);
  if (!start_matrix) return std::nullopt;
  auto end_matrix = read_matrix(reader);
  if (!end_matrix) return std::nullopt;
  return MorphFillStyle{make_bitmap_fill(*type, *id, *start_matrix),
                        make_bitmap_fill(*type, *id, *end_matrix)};
}

std::optional<MorphLineStyle> read_morph_line_style(SwfReader& reader) {
  auto start_width = reader.read_u16();
  if (!start_width) return std::nullopt;
  auto end_width = reader.read_u16();
  if (!end_width) return std::nullopt;
  auto start_color = read_rgba(reader);
  if (!start_color) return std::nullopt;
  auto end_color = read_rgba(reader);
  if (!end_color) return std::nullopt;
  return MorphLineStyle{*start_color, twips_to_pixels(*start_width), *end_color,
                        twips_to_pixels(*end_width)};
}

uint32_t next_glyph_offset(GlyphOffsetReader& offsets) {
  if (offsets.reader == nullptr) {
    offsets.failed = true;
    return 0;
  }
  std::optional<uint32_t> value;
  if (offsets.wide) {
    value = offsets.reader->read_u32();
  } else if (auto narrow = offsets.reader->read_u16()) {
    value = *narrow;
  }
  if (!value) {
    offsets.failed = true;
    return 0;
  }
  return *value;
}

}  // namespace velmora
