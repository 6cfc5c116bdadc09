// Static texts written as SWF bytes, loaded as the program loads them and drawn.
#include <gtest/gtest.h>

#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "support/definition_writer.h"
#include "support/loaded_movie.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;
using test::Rgba8;
using test::TextRecordFields;

constexpr Rgba8 RED8{255, 0, 0, 255};
constexpr Rgba8 GREEN8{0, 255, 0, 255};
constexpr Rgba8 BLUE8{0, 0, 255, 255};
constexpr Rgba8 WHITE8{255, 255, 255, 255};

// A glyph filling its em box above the baseline (1024 units are 20480 twips).
Bytes square_glyph() {
  BitWriter w;
  test::ShapeRecordWriter(w, 1, 1, 0)
      .change({.move_to = std::pair{0, -20480}, .fill0 = 1})
      .line(20480, 0)
      .line(0, 20480)
      .line(-20480, 0)
      .line(0, -20480)
      .end();
  return w.finish();
}

class StaticTextDrawTest : public test::DrawTest {};

// Three 10 px squares on one baseline: red at x 2, then green 30 px on, whose advance of -20 px
// steps the blue one back to x 12, between the two. Each glyph is its own record for its
// colour, and only the first sets x, so the pen carries across them.
TEST_F(StaticTextDrawTest, NegativeAdvanceStepsTheNextGlyphBack) {
  start(128, 24);
  test::FontFields font;
  font.glyph_shapes = {square_glyph()};
  font.codes = {'A'};
  TextRecordFields red;
  red.font = {{1, 200}};
  red.color = {{255, 0, 0, 255}};
  red.x = 40;
  red.y = 300;
  red.glyphs = {{0, 600}};
  TextRecordFields green;
  green.color = {{0, 255, 0, 255}};
  green.glyphs = {{0, -400}};
  TextRecordFields blue;
  blue.color = {{0, 0, 255, 255}};
  blue.glyphs = {{0, 0}};
  // 11 bits hold -400 with nothing to spare: read unsigned it is 1648 twips, which would put the
  // blue square at x 114.4.
  const unsigned advance_bits = test::sbits_needed({600, -400});
  ASSERT_EQ(advance_bits, 11u);
  test::PlaceObject2 place;
  place.depth = 1;
  place.character_id = 2;
  const Bytes file = test::movie(
      128, 24,
      {test::set_background_color(255, 255, 255), test::tag(75, test::define_font3_body(1, font)),
       test::tag(11, test::define_text_body(2, 1, {0, 2560, 0, 480}, 1, advance_bits,
                                            {red, green, blue})),
       test::place_object2(place), test::show_frame(), test::end_tag()});
  const std::shared_ptr<const Movie> movie = test::loaded_movie(file);
  ASSERT_NE(movie, nullptr);
  DisplayList list = new_display_list(movie);
  advance_frames(list, list.root);
  draw(renderer, list, *movie, Quality::Medium, DrawableSize{128, 24});
  EXPECT_TRUE(stencil_clean());

  const struct {
    int x;
    Rgba8 color;
    const char* what;
  } probes[] = {
      {1, WHITE8, "before the red square"},
      {7, RED8, "red square, 2..12"},
      {14, BLUE8, "blue square stepped back to 12..22"},
      {20, BLUE8, "blue square stepped back to 12..22"},
      {27, WHITE8, "gap between blue and green"},
      {37, GREEN8, "green square, 32..42"},
      {50, WHITE8, "after the green square"},
      {119, WHITE8, "where an unsigned advance would put the blue square"},
  };
  for (const auto& probe : probes) {
    EXPECT_EQ(pixel(probe.x, 10), probe.color) << probe.what << " at x " << probe.x;
  }
  // Above and below the baseline's squares.
  EXPECT_EQ(pixel(17, 3), WHITE8);
  EXPECT_EQ(pixel(17, 17), WHITE8);
}

}  // namespace
}  // namespace velmora
