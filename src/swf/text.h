#pragma once
// Fonts (DefineFont3), static texts (DefineText, DefineText2) and edit texts (DefineEditText).
#include <cstdint>
#include <memory_resource>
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
  std::pmr::vector<Segment> segments;  // outline in units of a 1024 em
  float advance = 0;
};

struct Font {
  std::pmr::vector<Glyph> glyphs;
  std::pmr::unordered_map<uint16_t, size_t> code_map;  // character code -> glyph index
  float ascent = 0;
  float descent = 0;
  float em_size = FONT_EM_SIZE;
};

struct GlyphEntry {
  Rgba color;
  uint32_t glyph_index = 0;
  float x = 0;  // glyph origin in text space, y on the baseline
  float y = 0;
  float height = 0;
  uint16_t font_id = 0;
  bool operator==(const GlyphEntry&) const = default;
};

// One text record's state, shared by its glyphs.
struct GlyphRun {
  Rgba color;
  float y = 0;
  float height = 0;
  uint32_t first_glyph = 0;
  uint32_t glyph_count = 0;
  uint16_t font_id = 0;
  bool operator==(const GlyphRun&) const = default;
};

struct PlacedGlyph {
  uint32_t index = 0;
  float x = 0;  // the origin, advances already summed
  bool operator==(const PlacedGlyph&) const = default;
};

struct StaticText {
  Rect bounds;
  Matrix matrix;
  std::pmr::vector<GlyphRun> runs;
  std::pmr::vector<PlacedGlyph> glyphs;
};

// Calls f(const GlyphEntry&) for every glyph in file order.
template <typename F>
void for_each_glyph(const StaticText& text, F&& f) {
  for (const GlyphRun& run : text.runs) {
    for (uint32_t g = 0; g < run.glyph_count; ++g) {
      const PlacedGlyph& glyph = text.glyphs[run.first_glyph + g];
      f(GlyphEntry{run.color, glyph.index, glyph.x, run.y, run.height, run.font_id});
    }
  }
}

// Appends a glyph, extending the last run when it shares the run's state.
void append_glyph(StaticText& text, const GlyphEntry& entry);

struct EditText {
  Rect bounds;
  std::optional<uint16_t> font_id;
  float height = DEFAULT_TEXT_HEIGHT;
  Rgba color{0, 0, 0, 1};
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify
  float left_margin = 0;
  float right_margin = 0;
  float leading = 0;
  std::pmr::string variable_name;
  std::pmr::string initial_text;
  bool html = false;
  bool word_wrap = false;
};

// Each reads the body after the character id. version 2 is DefineText2 (RGBA colours). The
// definition's containers allocate from memory, each at its exact size.
std::optional<Font> read_define_font3(
    SwfReader& reader, std::pmr::memory_resource* memory = std::pmr::get_default_resource());
std::optional<StaticText> read_define_text(
    SwfReader& reader, int version,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
std::optional<EditText> read_define_edit_text(
    SwfReader& reader, std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace velmora
