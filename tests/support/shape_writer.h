#pragma once
// Writes shape content in test tag bodies: fill and line style arrays and shape records (edges,
// style changes, the end record), in raw SWF units (twips, 16.16 matrix terms, colour bytes).
//
//   BitWriter w;
//   w.u16(1).rect(0, 2000, 0, 1000);
//   write_style_arrays(w, 1, {SolidFillSpec{{255, 0, 0}}}, {});
//   ShapeRecordWriter(w, 1, 1, 0)
//       .change({.move_to = std::pair{0, 0}, .fill0 = 1})
//       .line(2000, 0).line(0, 1000).line(-2000, 0).line(0, -1000)
//       .end();
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "support/swf_builder.h"

namespace velmora::test {

// Colour bytes; the alpha byte is written only where the shape version stores RGBA.
struct Color8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
};

// A MATRIX as BitWriter::matrix writes it.
struct MatrixSpec {
  std::optional<std::pair<int32_t, int32_t>> scale;   // 16.16
  std::optional<std::pair<int32_t, int32_t>> rotate;  // 16.16
  int32_t tx = 0;                                     // twips
  int32_t ty = 0;
};

struct SolidFillSpec {
  Color8 color;
};

struct GradientRecordSpec {
  uint8_t ratio = 0;
  Color8 color;
};

// type 0x10 linear, 0x12 radial, 0x13 focal (focal written only for 0x13).
struct GradientFillSpec {
  uint8_t type = 0x10;
  MatrixSpec matrix;
  uint8_t spread = 0;         // 2 bits
  uint8_t interpolation = 0;  // 2 bits
  std::vector<GradientRecordSpec> records;
  int16_t focal = 0;  // 8.8
};

// type 0x40..0x43.
struct BitmapFillSpec {
  uint8_t type = 0x40;
  uint16_t bitmap_id = 0;
  MatrixSpec matrix;
};

using FillSpec = std::variant<SolidFillSpec, GradientFillSpec, BitmapFillSpec>;

struct LineSpec {
  uint16_t width = 20;  // twips
  Color8 color;
};

// A style count: one byte, or 0xFF and a u16 when version > 1 and count >= 255.
void write_style_count(BitWriter& w, int version, unsigned count);
void write_fill_style(BitWriter& w, int version, const FillSpec& fill);
void write_line_style(BitWriter& w, int version, const LineSpec& line);
// FILLSTYLEARRAY then LINESTYLEARRAY.
void write_style_arrays(BitWriter& w, int version, const std::vector<FillSpec>& fills,
                        const std::vector<LineSpec>& lines);

// The NewStyles part of a style change: written only for version >= 2 (version 1 sets the flag
// alone). fill_bits and line_bits are the new index widths that follow the arrays.
struct NewStylesSpec {
  std::vector<FillSpec> fills;
  std::vector<LineSpec> lines;
  unsigned fill_bits = 0;
  unsigned line_bits = 0;
};

// A style-change record; each present field sets its flag.
struct StyleChangeSpec {
  std::optional<std::pair<int32_t, int32_t>> move_to = {};  // twips, absolute
  std::optional<uint32_t> fill0 = {};
  std::optional<uint32_t> fill1 = {};
  std::optional<uint32_t> line = {};
  std::optional<NewStylesSpec> new_styles = {};
};

// SHAPERECORDS: the constructor writes the NumFillBits/NumLineBits byte; each call appends one
// record with the smallest field widths that hold its values.
struct ShapeRecordWriter {
  BitWriter& w;
  int version;
  unsigned fill_bits;
  unsigned line_bits;

  ShapeRecordWriter(BitWriter& writer, int version, unsigned fill_bits, unsigned line_bits);
  // Horizontal when dy is 0, vertical when dx is 0, else a general line.
  ShapeRecordWriter& line(int32_t dx, int32_t dy);
  ShapeRecordWriter& curve(int32_t control_dx, int32_t control_dy, int32_t anchor_dx,
                           int32_t anchor_dy);
  ShapeRecordWriter& change(const StyleChangeSpec& change);
  // The end record, then byte alignment.
  ShapeRecordWriter& end();
};

// A whole DefineShape body (id, bounds, one solid fill, a rectangle from (0, 0) to (width,
// height) in twips), for tests that need any plain shape.
Bytes solid_rect_shape_body(uint16_t id, int version, int32_t width, int32_t height, Color8 color);

}  // namespace velmora::test
