#pragma once
// Edit-text fields: the small HTML subset the game's fields use, the line layout (paragraphs,
// word wrap, alignment) and drawing every glyph through the mesh cache.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/renderer.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/text.h"

namespace velmora {

// The inset of the text from the field bounds on each side.
inline constexpr float TEXT_GUTTER = 2.0f;

struct HtmlText {
  std::string text;   // UTF-8
  uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justify (drawn as left)
  Rgba color;
  bool operator==(const HtmlText&) const = default;
};

// Plain text with the alignment of the last p tag and the colour of the last colour attribute;
// unknown tags vanish, an unterminated one stays literally.
HtmlText parse_html_text(std::string_view source, const EditText& definition);

// What a field shows: its current text with the alignment and colour it is drawn in.
// right_align forces right alignment.
HtmlText edit_text_content(const EditText& definition, std::string_view current_text,
                           bool right_align);

// One glyph of a laid-out field: its pen position in field space, y on the baseline.
struct LaidOutGlyph {
  uint64_t glyph_index = 0;
  float x = 0;
  float y = 0;
  bool operator==(const LaidOutGlyph&) const = default;
};

struct LaidOutLine {
  float x = 0;  // where the first glyph starts
  float baseline = 0;
  float width = 0;  // the sum of the drawn glyphs' widths
  std::vector<LaidOutGlyph> glyphs;
};

struct TextLayout {
  float scale = 1;  // field height over the font's em size: glyph units to pixels
  std::vector<LaidOutLine> lines;
};

// Lines of text in the definition's bounds and margins, aligned by align (1 right,
// 2 centre, anything else left); characters the font cannot show take no room.
TextLayout layout_edit_text(const EditText& definition, const Font& font, std::string_view text,
                            uint8_t align);

// Draws the instance's current text; right_align forces right alignment.
void draw_edit_text(Renderer& renderer, const Movie& movie, const EditText& definition,
                    std::string_view current_text, bool right_align, const Matrix& world,
                    const ColorTransform& cxform);

}  // namespace velmora
