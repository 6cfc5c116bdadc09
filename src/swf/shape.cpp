#include "swf/shape.h"

#include <algorithm>

namespace velmora {

namespace {

Rgba style_color(SwfReader& r, int version) {
  return version >= 3 ? rgba(r) : rgb(r);
}

// A style count: u8, extended to the following u16 by 0xFF from DefineShape2 on.
uint16_t style_count(SwfReader& r, int version) {
  const uint8_t count = r.u8();
  if (version > 1 && count == 0xFF) return r.u16();
  return count;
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

ShapeBits shape_bits(SwfReader& r) {
  const uint8_t byte = r.u8();
  return ShapeBits{static_cast<unsigned>(byte >> 4), static_cast<unsigned>(byte & 0x0F)};
}

struct TwipPoint {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const TwipPoint&) const = default;
};

// An edge as read, in twips: the points are compared before any is converted.
struct TwipEdge {
  TwipPoint from;
  TwipPoint control;  // curves only
  TwipPoint to;
  bool curve = false;
};

Point to_pixels(TwipPoint p) {
  return Point{twips_to_pixels(p.x), twips_to_pixels(p.y)};
}

Segment to_segment(const TwipEdge& edge) {
  if (edge.curve)
    return CurveSegment{to_pixels(edge.from), to_pixels(edge.control), to_pixels(edge.to)};
  return LineSegment{to_pixels(edge.from), to_pixels(edge.to)};
}

// One edge record after its TypeFlag, StraightFlag and NumBits (head, the record's first six
// bits): the deltas, read together where they fit one load. The caller checks the reader's
// failure. Inlined: it runs for every edge of every shape.
[[gnu::always_inline]] inline TwipEdge read_edge(SwfReader& r, TwipPoint& pen, unsigned head) {
  const unsigned n = (head & 0x0F) + 2;
  TwipEdge edge;
  edge.from = pen;
  if (head & 0x10) {
    if (r.bits(1)) {  // general line
      const uint64_t d = r.wide_bits(2 * n);
      pen.x += sign_extend(d >> n, n);
      pen.y += sign_extend(d, n);
    } else if (r.bits(1)) {  // vertical
      pen.y += r.sbits(n);
    } else {
      pen.x += r.sbits(n);
    }
    edge.to = pen;
    return edge;
  }
  uint64_t control = 0;
  uint64_t anchor = 0;
  if (4 * n <= 56) {
    const uint64_t d = r.wide_bits(4 * n);
    control = d >> (2 * n);
    anchor = d;
  } else {
    control = r.wide_bits(2 * n);
    anchor = r.wide_bits(2 * n);
  }
  edge.curve = true;
  edge.control = TwipPoint{pen.x + sign_extend(control >> n, n), pen.y + sign_extend(control, n)};
  pen = TwipPoint{edge.control.x + sign_extend(anchor >> n, n),
                  edge.control.y + sign_extend(anchor, n)};
  edge.to = pen;
  return edge;
}

}  // namespace

bool read_style_arrays(SwfReader& reader, int version, std::vector<FillStyle>& fills,
                       std::vector<LineStyle>& lines, std::pmr::memory_resource* memory) {
  fills.clear();
  lines.clear();
  reader.align();
  const uint16_t fill_count = style_count(reader, version);
  // Every fill style takes at least one byte, so a lying count cannot reserve much.
  fills.reserve(std::min<uint64_t>(fill_count, reader.remaining()));
  for (unsigned i = 0; i < fill_count && !reader.failed; ++i) {
    auto fill = read_fill_style(reader, version, memory);
    if (!fill) return false;
    fills.push_back(std::move(*fill));
  }
  reader.align();
  const uint16_t line_count = style_count(reader, version);
  lines.reserve(std::min<uint64_t>(line_count, reader.remaining()));
  for (unsigned i = 0; i < line_count && !reader.failed; ++i) {
    const uint16_t width = reader.u16();
    const Rgba color = style_color(reader, version);
    lines.push_back(LineStyle{color, twips_to_pixels(width)});
  }
  return !reader.failed;
}

std::optional<std::pair<std::vector<FillStyle>, std::vector<LineStyle>>> read_style_arrays(
    SwfReader& reader, int version) {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  if (!read_style_arrays(reader, version, fills, lines, std::pmr::get_default_resource())) {
    return std::nullopt;
  }
  return std::pair{std::move(fills), std::move(lines)};
}

std::optional<FillStyle> read_fill_style(SwfReader& reader, int version,
                                         std::pmr::memory_resource* memory) {
  const uint8_t type = reader.u8();
  FillStyle style;
  if (type == 0x00) {
    style = SolidFill{style_color(reader, version)};
  } else if (type == 0x10 || type == 0x12 || type == 0x13) {
    GradientFill fill{std::pmr::vector<GradientStop>(memory), Matrix{}, GradientKind{}};
    fill.matrix = scale_gradient_matrix(matrix(reader));
    const uint8_t header = reader.u8();
    fill.spread = spread_from_bits(header >> 6);
    const unsigned count = header & 0x0F;
    fill.stops.reserve(count);
    for (unsigned i = 0; i < count && !reader.failed; ++i) {
      const uint8_t ratio = reader.u8();
      const Rgba color = style_color(reader, version);
      fill.stops.push_back(GradientStop{byte_to_unit(ratio), color});
    }
    if (type == 0x10) {
      fill.kind = LinearGradient{};
    } else if (type == 0x12) {
      fill.kind = RadialGradient{};
    } else {
      fill.kind = FocalGradient{fixed8_to_float(static_cast<int16_t>(reader.u16()))};
    }
    style = std::move(fill);
  } else if (is_bitmap_fill_type(type)) {
    const uint16_t id = reader.u16();
    style = make_bitmap_fill(type, id, matrix(reader));
  } else {
    return std::nullopt;
  }
  if (reader.failed) return std::nullopt;
  return style;
}

namespace {

// Walks the shape records, handing each edge and each new style group to the sink. Gives false
// when the data end inside a record or the sink refuses.
template <typename Sink>
bool walk_shape_records(SwfReader& reader, int version, Sink& sink) {
  reader.align();
  ShapeBits bits = shape_bits(reader);
  TwipPoint pen;
  uint16_t fill0 = 0;
  uint16_t fill1 = 0;
  uint16_t line = 0;
  // Past the end every read gives 0, which reads as the end record: failed decides.
  while (!reader.failed) {
    // An edge's TypeFlag, StraightFlag and NumBits, or a style change's TypeFlag and flags.
    const unsigned head = reader.bits(6);
    if (head & 0x20) {
      const TwipEdge edge = read_edge(reader, pen, head);
      if (reader.failed || !sink.edge(edge, fill0, fill1, line)) return false;
      continue;
    }
    const unsigned flags = head & 0x1F;
    if (flags == 0) break;  // the end record
    if (flags & 0x01) {     // move to
      const unsigned m = reader.bits(5);
      const int32_t x = reader.sbits(m);
      const int32_t y = reader.sbits(m);
      pen = TwipPoint{x, y};
    }
    // Style bits are at most 15, so every index fits 16 bits.
    if (flags & 0x02) fill0 = static_cast<uint16_t>(reader.bits(bits.fill));
    if (flags & 0x04) fill1 = static_cast<uint16_t>(reader.bits(bits.fill));
    if (flags & 0x08) line = static_cast<uint16_t>(reader.bits(bits.line));
    if ((flags & 0x10) && version >= 2 && !reader.failed) {  // new styles
      if (!sink.new_styles(reader, version)) return false;
      reader.align();
      bits = shape_bits(reader);
    }
  }
  return !reader.failed;
}

struct EdgeListSink {
  std::vector<Edge>& edges;

  bool edge(const TwipEdge& edge, uint16_t fill0, uint16_t fill1, uint16_t line) {
    edges.push_back(Edge{to_segment(edge), fill0, fill1, line});
    return true;
  }
  // Only DefineShape2 and later have new styles, and this sink reads DefineShape records.
  bool new_styles(SwfReader&, int) { return false; }
};

struct StyleGroupSink {
  std::vector<StyleGroup> groups;

  bool edge(const TwipEdge& edge, uint16_t fill0, uint16_t fill1, uint16_t line) {
    groups.back().edges.push_back(Edge{to_segment(edge), fill0, fill1, line});
    return true;
  }
  void styles(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    groups.push_back(StyleGroup{std::move(fills), std::move(lines), {}});
  }
  bool new_styles(SwfReader& reader, int version) {
    auto arrays = read_style_arrays(reader, version);
    if (!arrays) return false;
    styles(std::move(arrays->first), std::move(arrays->second));
    return true;
  }
};

// What the shape reader builds before it copies it out at its exact size: kept from shape to
// shape, so its vectors grow only for the largest shape.
struct PathScratch {
  std::vector<TwipPoint> points;  // room: the group being read uses the first point_count
  std::vector<uint64_t> curves;
  std::vector<EdgeRun> runs;
  uint32_t edge_count = 0;
  std::vector<PathGroup> groups;
  std::vector<FillStyle> fills;  // styles of a style group after the first
  std::vector<LineStyle> lines;
};

PathScratch& path_scratch() {
  thread_local PathScratch scratch;
  return scratch;
}

bool fits_16_bits(int64_t v) {
  return v >= INT16_MIN && v <= INT16_MAX;
}

// Stores each edge once as it is read and groups a style group's runs when the next begins.
// Its groups and styles live in the caller's memory: they are dropped whatever the outcome.
// The points of the group being read go in twips through a cursor into scratch room that is
// kept from shape to shape, so storing one costs no size check of its own.
struct PathGroupSink {
  std::pmr::memory_resource* memory = nullptr;
  std::span<const FillStyle> fill_styles;
  std::span<const LineStyle> line_styles;
  PathScratch& scratch = path_scratch();
  uint32_t point_count = 0;  // the points of scratch in use; the rest is room

  explicit PathGroupSink(std::pmr::memory_resource* resource) : memory(resource) {
    scratch.curves.clear();
    scratch.runs.clear();
    scratch.edge_count = 0;
    scratch.groups.clear();
  }
  PathGroupSink(const PathGroupSink&) = delete;
  PathGroupSink& operator=(const PathGroupSink&) = delete;
  ~PathGroupSink() {
    scratch.groups.clear();
    scratch.fills.clear();
  }

  // As append_edge: an edge continues the last run when the styles match and it starts at the
  // run's end. Equal twips are equal pixels; only different twips need the pixels compared.
  bool edge(const TwipEdge& edge, uint16_t fill0, uint16_t fill1, uint16_t line) {
    // Room for a new run's start and a curve's two points, and for the edge count.
    if (point_count > UINT32_MAX - 3 || scratch.edge_count == UINT32_MAX) return false;
    if (scratch.points.size() < size_t{point_count} + 3) {
      scratch.points.resize(std::max<size_t>(256, 2 * scratch.points.size()));
    }
    TwipPoint* points = scratch.points.data();
    EdgeRun* run = scratch.runs.empty() ? nullptr : &scratch.runs.back();
    const bool same_styles =
        run != nullptr && run->fill0 == fill0 && run->fill1 == fill1 && run->line == line;
    if (!same_styles || (edge.from != points[point_count - 1] &&
                         !same_point(to_pixels(points[point_count - 1]), to_pixels(edge.from)))) {
      run = &scratch.runs.emplace_back(
          EdgeRun{point_count, scratch.edge_count, 0, fill0, fill1, line});
      points[point_count++] = edge.from;
    }
    const uint32_t index = scratch.edge_count++;
    if ((index & 63) == 0) scratch.curves.push_back(0);
    if (edge.curve) {
      scratch.curves.back() |= uint64_t{1} << (index & 63);
      points[point_count++] = edge.control;
    }
    points[point_count++] = edge.to;
    ++run->edge_count;
    return true;
  }
  void finish_group() {
    PathGroup group = new_path_group(memory);
    const std::span<const TwipPoint> points(scratch.points.data(), point_count);
    const bool narrow = std::all_of(points.begin(), points.end(), [](TwipPoint p) {
      return fits_16_bits(p.x) && fits_16_bits(p.y);
    });
    if (narrow) {
      group.edges.twips.reserve(points.size());
      for (const TwipPoint p : points) {
        group.edges.twips.push_back(
            TwipPoint16{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)});
      }
    } else {
      group.edges.points.reserve(points.size());
      for (const TwipPoint p : points) group.edges.points.push_back(to_pixels(p));
    }
    group.edges.curves.assign(scratch.curves.begin(), scratch.curves.end());
    group.edges.runs.assign(scratch.runs.begin(), scratch.runs.end());
    group.edges.edge_count = scratch.edge_count;
    point_count = 0;
    scratch.curves.clear();
    scratch.runs.clear();
    scratch.edge_count = 0;
    group_runs(group, fill_styles, line_styles);
    scratch.groups.push_back(std::move(group));
  }
  bool new_styles(SwfReader& reader, int version) {
    finish_group();
    if (!read_style_arrays(reader, version, scratch.fills, scratch.lines, memory)) return false;
    fill_styles = scratch.fills;
    line_styles = scratch.lines;
    return true;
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

bool read_shape_edges(SwfReader& reader, std::vector<Edge>& edges) {
  edges.clear();
  EdgeListSink sink{edges};
  return walk_shape_records(reader, 1, sink);
}

std::optional<std::pmr::vector<PathGroup>> read_shape_paths(SwfReader& reader, int version,
                                                            std::span<const FillStyle> fill_styles,
                                                            std::span<const LineStyle> line_styles,
                                                            std::pmr::memory_resource* memory) {
  PathGroupSink sink(memory);
  sink.fill_styles = fill_styles;
  sink.line_styles = line_styles;
  if (!walk_shape_records(reader, version, sink)) return std::nullopt;
  sink.finish_group();
  std::pmr::vector<PathGroup> groups(memory);
  groups.reserve(sink.scratch.groups.size());
  for (PathGroup& group : sink.scratch.groups) groups.push_back(std::move(group));
  return groups;
}

std::optional<MorphFillStyle> read_morph_fill_style(SwfReader& reader,
                                                    std::pmr::memory_resource* memory) {
  const uint8_t type = reader.u8();
  MorphFillStyle style;
  if (type == 0x00) {
    const Rgba start = rgba(reader);
    const Rgba end = rgba(reader);
    style = MorphFillStyle{SolidFill{start}, SolidFill{end}};
  } else if (type == 0x10 || type == 0x12) {
    GradientFill start{std::pmr::vector<GradientStop>(memory), Matrix{}, GradientKind{}};
    GradientFill end{std::pmr::vector<GradientStop>(memory), Matrix{}, GradientKind{}};
    start.matrix = scale_gradient_matrix(matrix(reader));
    end.matrix = scale_gradient_matrix(matrix(reader));
    if (type == 0x12) {
      start.kind = RadialGradient{};
      end.kind = RadialGradient{};
    }
    const unsigned count = reader.u8() & 0x0F;
    start.stops.reserve(count);
    end.stops.reserve(count);
    for (unsigned i = 0; i < count && !reader.failed; ++i) {
      const uint8_t start_ratio = reader.u8();
      const Rgba start_color = rgba(reader);
      const uint8_t end_ratio = reader.u8();
      const Rgba end_color = rgba(reader);
      start.stops.push_back(GradientStop{byte_to_unit(start_ratio), start_color});
      end.stops.push_back(GradientStop{byte_to_unit(end_ratio), end_color});
    }
    style = MorphFillStyle{std::move(start), std::move(end)};
  } else if (is_bitmap_fill_type(type)) {
    const uint16_t id = reader.u16();
    const Matrix start = matrix(reader);
    const Matrix end = matrix(reader);
    style = MorphFillStyle{make_bitmap_fill(type, id, start), make_bitmap_fill(type, id, end)};
  } else {
    return std::nullopt;
  }
  if (reader.failed) return std::nullopt;
  return style;
}

std::optional<MorphLineStyle> read_morph_line_style(SwfReader& reader) {
  const uint16_t start_width = reader.u16();
  const uint16_t end_width = reader.u16();
  const Rgba start_color = rgba(reader);
  const Rgba end_color = rgba(reader);
  if (reader.failed) return std::nullopt;
  return MorphLineStyle{start_color, twips_to_pixels(start_width), end_color,
                        twips_to_pixels(end_width)};
}

uint32_t next_glyph_offset(GlyphOffsetReader& offsets) {
  if (offsets.reader == nullptr) {
    offsets.failed = true;
    return 0;
  }
  SwfReader& reader = *offsets.reader;
  const bool failed_before = reader.failed;
  const uint32_t value = offsets.wide ? reader.u32() : reader.u16();
  if (reader.failed && !failed_before) offsets.failed = true;
  return value;
}

}  // namespace velmora
