#pragma once
// Fonts (DefineFont3), static texts (DefineText, DefineText2) and edit texts (DefineEditText).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/reader.h"
#include "swf/shape.h"

namespace velmora {

inline constexpr float FONT_EM_SIZE = 1024.0f;
inline constexpr float DEFAULT_TEXT_HEIGHT = 12.0f;

struct Glyph {
  std::vector<Segment> segments;  // outline in units of a 1024 em
  float advance = 0;
};

struct Font {
  std::vector<Glyph> glyphs;
  std::unordered_map<uint16_t, size_t> code_map;  // character code -> glyph index
  float ascent = 0;
  float descent = 0;
  float em_size = FONT_EM_SIZE;
};

struct GlyphEntry {
  Rgba color;
  uint64_t glyph_index = 0;
  float x = 0;  // glyph origin in text space, y on the baseline
  float y = 0;
  float height = 0;
  uint16_t font_id = 0;
  bool operator==(const GlyphEntry&) const = default;
};

struct StaticText {
  Rect bounds;
  Matrix matrix;
  std::vector<GlyphEntry> glyphs;
};

struct EditText {
  Rect bounds;
  std::optional<uint16_t> font_id;
  float height = DEFAULT_TEXT_HEIGHT;
  Rgba color{0, 0, 0, 1};
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify
  float left_margin = 0;
  float right_margin = 0;
  float leading = 0;
  std::string variable_name;
  std::string initial_text;
  bool html = false;
  bool word_wrap = false;
};

// Each reads the body after the character id. version 2 is DefineText2 (RGBA colours).
std::optional<Font> read_define_font3(SwfReader& reader);
std::optional<StaticText> read_define_text(SwfReader& reader, int version);
std::optional<EditText> read_define_edit_text(SwfReader& reader);

}  // namespace velmora
