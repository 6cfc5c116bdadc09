/*
 * Encodes SWF shape data bit by bit into a BitWriter. Style arrays are written byte-aligned, then
 * ShapeRecordWriter appends edge and style-change records. The writer tracks the current fill and
 * line index widths, so a style change that brings new styles switches the later records to the
 * new widths. The shape version chooses between RGB and RGBA colours, decides on extended style
 * counts and whether new styles are written at all. solid_rect_shape_body combines these into a
 * single filled rectangle.
 */
#include "support/shape_writer.h"

#include <algorithm>

namespace velmora::test {

namespace {

void write_color(BitWriter& w, int version, const Color8& c) {
  if (version >= 3) {
    w.rgba(c.r, c.g, c.b, c.a);
  } else {
    w.rgb(c.r, c.g, c.b);
  }
}

void write_matrix(BitWriter& w, const MatrixSpec& m) {
  w.matrix(m.scale, m.rotate, m.tx, m.ty);
}

// NumBits of an edge record stores n - 2, so n is at least 2.
unsigned edge_bits(std::initializer_list<int32_t> values) {
  return std::max(2u, sbits_needed(values));
}

}  // namespace

// At version 2 or above, 300 fills give 0xFF and then 300 as a u16; version 1 takes the one-byte
// branch.
void write_style_count(BitWriter& w, int version, unsigned count) {
  if (version > 1 && count >= 0xFF) {
    w.u8(0xFF).u16(static_cast<uint16_t>(count));
  } else {
    w.u8(static_cast<uint8_t>(count));
  }
}

// A solid fill writes type 0x00; gradient and bitmap fills lead with their own type byte. The
// gradient record count takes 4 bits.
void write_fill_style(BitWriter& w, int version, const FillSpec& fill) {
  if (const auto* solid = std::get_if<SolidFillSpec>(&fill)) {
    w.u8(0x00);
    write_color(w, version, solid->color);
  } else if (const auto* gradient = std::get_if<GradientFillSpec>(&fill)) {
    w.u8(gradient->type);
    write_matrix(w, gradient->matrix);
    w.ub(2, gradient->spread).ub(2, gradient->interpolation);
    w.ub(4, static_cast<uint32_t>(gradient->records.size()));
    for (const auto& record : gradient->records) {
      w.u8(record.ratio);
      write_color(w, version, record.color);
    }
    if (gradient->type == 0x13) w.i16(gradient->focal);
  } else {
    const auto& bitmap = std::get<BitmapFillSpec>(fill);
    w.u8(bitmap.type).u16(bitmap.bitmap_id);
    write_matrix(w, bitmap.matrix);
  }
}

void write_line_style(BitWriter& w, int version, const LineSpec& line) {
  w.u16(line.width);
  write_color(w, version, line.color);
}

void write_style_arrays(BitWriter& w, int version, const std::vector<FillSpec>& fills,
                        const std::vector<LineSpec>& lines) {
  // Style arrays start on a byte boundary, so the bits left over from the bounds RECT are padded
  // first.
  w.align();
  write_style_count(w, version, static_cast<unsigned>(fills.size()));
  for (const auto& fill : fills) write_fill_style(w, version, fill);
  write_style_count(w, version, static_cast<unsigned>(lines.size()));
  for (const auto& line : lines) write_line_style(w, version, line);
}

ShapeRecordWriter::ShapeRecordWriter(BitWriter& writer, int version_, unsigned fill_bits_,
                                     unsigned line_bits_)
    : w(writer), version(version_), fill_bits(fill_bits_), line_bits(line_bits_) {
  // fill_bits goes in the high nibble and line_bits in the low, so 1 and 0 give 0x10.
  w.align().u8(static_cast<uint8_t>((fill_bits << 4) | (line_bits & 0x0F)));
}

ShapeRecordWriter& ShapeRecordWriter::line(int32_t dx, int32_t dy) {
  // Edge flag 1, straight flag 1, then NumBits - 2 in 4 bits, with n the width for both deltas.
  // line(2000, 0) then writes general flag 0, vertical flag 0 and dx; line(0, 1000) writes 0, 1
  // and dy.
  const unsigned n = edge_bits({dx, dy});
  w.ub(1, 1).ub(1, 1).ub(4, n - 2);
  if (dx != 0 && dy != 0) {
    w.ub(1, 1).sb(n, dx).sb(n, dy);
  } else if (dx == 0 && dy != 0) {
    w.ub(1, 0).ub(1, 1).sb(n, dy);
  } else {
    w.ub(1, 0).ub(1, 0).sb(n, dx);
  }
  return *this;
}

ShapeRecordWriter& ShapeRecordWriter::curve(int32_t control_dx, int32_t control_dy,
                                            int32_t anchor_dx, int32_t anchor_dy) {
  // Straight flag 0; all four deltas share the one width n.
  const unsigned n = edge_bits({control_dx, control_dy, anchor_dx, anchor_dy});
  w.ub(1, 1).ub(1, 0).ub(4, n - 2);
  w.sb(n, control_dx).sb(n, control_dy).sb(n, anchor_dx).sb(n, anchor_dy);
  return *this;
}

ShapeRecordWriter& ShapeRecordWriter::change(const StyleChangeSpec& c) {
  // A leading 0 bit and five flags. With every flag clear this is the same six zero bits as end(),
  // so an empty change reads as the end of the shape.
  w.ub(1, 0);
  w.ub(1, c.new_styles ? 1 : 0)
      .ub(1, c.line ? 1 : 0)
      .ub(1, c.fill1 ? 1 : 0)
      .ub(1, c.fill0 ? 1 : 0)
      .ub(1, c.move_to ? 1 : 0);
  if (c.move_to) {
    const auto [x, y] = *c.move_to;
    // A move to (0, 0) writes a 5-bit width of 0 and no coordinate bits.
    const unsigned m = (x == 0 && y == 0) ? 0 : sbits_needed({x, y});
    w.ub(5, m).sb(m, x).sb(m, y);
  }
  if (c.fill0) w.ub(fill_bits, *c.fill0);
  if (c.fill1) w.ub(fill_bits, *c.fill1);
  if (c.line) w.ub(line_bits, *c.line);
  // At version 1 only the flag is written and the old widths stay.
  if (c.new_styles && version >= 2) {
    write_style_arrays(w, version, c.new_styles->fills, c.new_styles->lines);
    // Later fill and line indices use the widths written after the new arrays.
    fill_bits = c.new_styles->fill_bits;
    line_bits = c.new_styles->line_bits;
    w.u8(static_cast<uint8_t>((fill_bits << 4) | (line_bits & 0x0F)));
  }
  return *this;
}

ShapeRecordWriter& ShapeRecordWriter::end() {
  // Six zero bits: the non-edge flag and five clear flags.
  w.ub(6, 0);
  w.align();
  return *this;
}

// Bounds and edges share width and height in twips. Fill index 1 selects the only fill, since
// index 0 means no fill.
Bytes solid_rect_shape_body(uint16_t id, int version, int32_t width, int32_t height, Color8 color) {
  BitWriter w;
  w.u16(id).rect(0, width, 0, height);
  write_style_arrays(w, version, {SolidFillSpec{color}}, {});
  ShapeRecordWriter(w, version, 1, 0)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1})
      .line(width, 0)
      .line(0, height)
      .line(-width, 0)
      .line(0, -height)
      .end();
  return w.finish();
}

}  // namespace velmora::test
