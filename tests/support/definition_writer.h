#pragma once
// Bodies of character-definition tags for tests, the character id first, so that
// tag(code, body) frames a whole definition. Fields are raw SWF units (twips, 8.8, bytes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/shape_writer.h"
#include "support/swf_builder.h"

namespace velmora::test {


// DefineSound (14): the flag byte is built from the four fields.
Bytes define_sound_body(uint16_t id, uint8_t format_code, uint8_t rate_code, bool is_16bit,
                        bool stereo, uint32_t sample_count, const Bytes& data);

struct ButtonRecordFields {
  uint8_t flags = 0x01;  // low nibble: up, over, down, hit test
  uint16_t character_id = 0;
  uint16_t depth = 1;
  int32_t tx = 0;  // twips
  int32_t ty = 0;
  std::optional<std::array<int32_t, 4>> mult;  // 8.8
  std::optional<std::array<int32_t, 4>> add;
};
// DefineButton2 (34) without condition actions (ActionOffset 0).
Bytes define_button2_body(uint16_t id, const std::vector<ButtonRecordFields>& records);

// DefineBitsJPEG3 (35); alpha is written as given (zlib-compress it first for a real plane).
Bytes define_bits_jpeg3_body(uint16_t id, const Bytes& jpeg, const Bytes& alpha);
// DefineBitsLossless2 (36); pixels are the uncompressed bitmap data, compressed here.
// The palette-size byte is written only for format 3.
Bytes define_bits_lossless2_body(uint16_t id, uint8_t format, uint16_t width, uint16_t height,
                                 uint8_t last_palette_index, const Bytes& pixels);

// Baseline (or progressive) JPEG from RGB pixels, or greyscale from one byte per pixel, or
// CMYK (as stored, 4 bytes a pixel), at the given quality with no chroma subsampling.
enum class JpegKind { Rgb, Progressive, Grey, Cmyk };
Bytes encode_jpeg(JpegKind kind, int width, int height, const Bytes& pixels, int quality = 100);

struct TextRecordFields {
  std::optional<std::pair<uint16_t, uint16_t>> font;  // font id, height in twips
  std::optional<std::array<uint8_t, 4>> color;        // alpha written only for DefineText2
  std::optional<int16_t> x;                           // twips
  std::optional<int16_t> y;
  std::vector<std::pair<uint32_t, int32_t>> glyphs;  // glyph index, advance in twips
};
// DefineText (11, version 1) or DefineText2 (33, version 2), identity matrix, bounds in twips.
Bytes define_text_body(uint16_t id, int version, std::array<int32_t, 4> bounds, unsigned glyph_bits,
                       unsigned advance_bits, const std::vector<TextRecordFields>& records);

struct EditTextFields {
  std::array<int32_t, 4> bounds{0, 2000, 0, 400};  // xmin, xmax, ymin, ymax in twips
  std::optional<uint16_t> font_id;
  std::optional<std::string> font_class;
  uint16_t font_height = 240;  // written with font_id
  std::optional<std::array<uint8_t, 4>> color;
  std::optional<uint16_t> max_length;
  struct Layout {
    uint8_t align = 0;
    uint16_t left_margin = 0;
    uint16_t right_margin = 0;
    uint16_t indent = 0;
    int16_t leading = 0;
  };
  std::optional<Layout> layout;
  std::string variable_name;
  std::optional<std::string> initial_text;
  bool word_wrap = false;
  bool html = false;
};
// DefineEditText (37); the presence flags follow the optional fields.
Bytes define_edit_text_body(uint16_t id, const EditTextFields& fields);

// One MORPHFILLSTYLE: type 0x00 uses the colours, 0x10/0x12 the matrices and the record pairs
// (start, end), 0x40..0x43 the bitmap id and the matrices. Colours are always RGBA.
struct MorphFillFields {
  uint8_t type = 0x00;
  Color8 start_color;
  Color8 end_color;
  MatrixSpec start_matrix;
  MatrixSpec end_matrix;
  std::vector<std::pair<GradientRecordSpec, GradientRecordSpec>> records;
  uint16_t bitmap_id = 0;
};

struct MorphLineFields {
  uint16_t start_width = 20;  // twips
  uint16_t end_width = 20;
  Color8 start_color;
  Color8 end_color;
};

// Edges are whole SHAPE records (the bits byte first), e.g. from ShapeRecordWriter version 1.
struct MorphShapeFields {
  std::array<int32_t, 4> start_bounds{0, 200, 0, 200};  // xmin, xmax, ymin, ymax in twips
  std::array<int32_t, 4> end_bounds{0, 400, 0, 400};
  std::vector<MorphFillFields> fills;
  std::vector<MorphLineFields> lines;
  Bytes start_edges;
  Bytes end_edges;
};
// DefineMorphShape (46); counts of 255 or more use the 0xFF extension.
Bytes define_morph_shape_body(uint16_t id, const MorphShapeFields& fields);

// Glyph shapes are whole SHAPE records (the bits byte first), e.g. from ShapeRecordWriter
// version 1 with one fill bit. offsets, when set, replace the computed offset table
// (glyph offsets then the code table offset, relative to the table's start).
struct FontFields {
  bool wide_offsets = false;
  std::string name = "Test";
  std::vector<Bytes> glyph_shapes;
  std::vector<uint16_t> codes;  // one per glyph
  struct Layout {
    uint16_t ascent = 0;   // twips
    uint16_t descent = 0;  // twips
    int16_t leading = 0;
    std::vector<int16_t> advances;  // twips, one per glyph
  };
  std::optional<Layout> layout;
  std::optional<std::vector<uint32_t>> offsets;
};
// DefineFont3 (75) without bounds or kerning tables.
Bytes define_font3_body(uint16_t id, const FontFields& fields);

}  // namespace velmora::test
