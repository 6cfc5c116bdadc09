// A shape's gradient spread mode, from the spread bits of its fill style in the file to the
// picture: movies written as SWF bytes, loaded and drawn as a frame, probed on both sides of the
// ends of the ramp.
#include <gtest/gtest.h>

#include <memory>

#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "support/loaded_movie.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"

namespace velmora {
namespace {

using test::Bytes;
using test::near_color;
using test::Rgba8;

constexpr int STAGE_W = 160;
constexpr int STAGE_H = 80;
constexpr int RAMP_PX = 40;  // the ramp's length on the stage, in both rows
constexpr int32_t TW = 20;   // twips per pixel

// 16.16 scale that, times the reader's gradient scale, spans the -1..1 gradient square over
// 2 * half pixels: half / 819.2 * 65536.
constexpr int32_t gradient_scale(int32_t half_px) {
  return half_px * 80;
}

// A DefineShape over the stage in two rows. Top row (y 0..40): a linear red-to-blue gradient
// whose ramp runs from x = 40.5 to x = 80.5, so a pixel column x sees t = (x - 40) / 40 at its
// centre. Bottom row (y 40..80): a radial one of radius 40 centred on (0.5, 60.5), so on pixel
// row 60 a column x sees t = x / 40. Both fills carry the same spread and interpolation bits.
Bytes spread_movie(uint8_t spread, uint8_t interpolation) {
  const std::vector<test::GradientRecordSpec> red_to_blue{{0, {255, 0, 0}}, {255, {0, 0, 255}}};
  test::GradientFillSpec linear;
  linear.type = 0x10;
  linear.matrix.scale = std::pair{gradient_scale(RAMP_PX / 2), gradient_scale(RAMP_PX / 2)};
  linear.matrix.tx = (40 * TW + TW / 2) + RAMP_PX / 2 * TW;  // ramp start 40.5 plus half its length
  linear.matrix.ty = 20 * TW;
  linear.spread = spread;
  linear.interpolation = interpolation;
  linear.records = red_to_blue;
  test::GradientFillSpec radial = linear;
  radial.type = 0x12;
  radial.matrix.scale = std::pair{gradient_scale(RAMP_PX), gradient_scale(RAMP_PX)};
  radial.matrix.tx = TW / 2;
  radial.matrix.ty = 60 * TW + TW / 2;

  const int32_t w = STAGE_W * TW;
  const int32_t h = STAGE_H / 2 * TW;
  test::BitWriter body;
  body.u16(1).rect(0, w, 0, 2 * h);
  test::write_style_arrays(body, 1, {linear, radial}, {});
  test::ShapeRecordWriter(body, 1, 2, 0)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1})
      .line(w, 0)
      .line(0, h)
      .line(-w, 0)
      .line(0, -h)
      .change({.move_to = std::pair{0, h}, .fill0 = 2})
      .line(w, 0)
      .line(0, h)
      .line(-w, 0)
      .line(0, -h)
      .end();

  test::PlaceObject2 place;
  place.depth = 1;
  place.character_id = 1;
  return test::movie(STAGE_W, STAGE_H,
                     {test::set_background_color(255, 255, 255), test::tag(2, body.finish()),
                      test::place_object2(place), test::show_frame(), test::end_tag()});
}

// The red-to-blue ramp at t in 0..1.
Rgba8 ramp_at(float t) {
  return test::rgba8(Rgba{1 - t, 0, t, 1});
}

// Where each probe's raw t lands on the ramp under one spread mode.
struct SpreadCase {
  const char* name;
  uint8_t spread;           // the fill style's two spread bits
  uint8_t interpolation;    // ignored by the program; differs from spread to show which bits count
  float before_start;       // raw t -0.4
  float just_before_start;  // -0.1
  float inside_start;       // 0.1
  float inside_end;         // 0.9
  float just_past_end;      // 1.1
  float further_past_end;   // 1.6
};

class GradientSpread : public test::DrawTest {};

TEST_F(GradientSpread, ShapeFillsSpreadModeShowsPastTheRampsEnds) {
  const SpreadCase cases[] = {
      {"pad", 0, 1, 0.0f, 0.0f, 0.1f, 0.9f, 1.0f, 1.0f},
      {"reflect", 1, 0, 0.4f, 0.1f, 0.1f, 0.9f, 0.9f, 0.4f},
      {"repeat", 2, 1, 0.6f, 0.9f, 0.1f, 0.9f, 0.1f, 0.6f},
      {"reserved 3 pads", 3, 0, 0.0f, 0.0f, 0.1f, 0.9f, 1.0f, 1.0f},
  };
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh renderer each time: its mesh cache is keyed by character id alone.
    start(STAGE_W, STAGE_H);
    const auto movie = test::loaded_movie(spread_movie(c.spread, c.interpolation));
    ASSERT_NE(movie, nullptr);
    DisplayList list = new_display_list(movie);
    advance_frames(list, list.root);
    draw(renderer, list, *movie, Quality::Medium,
         DrawableSize{static_cast<float>(STAGE_W), static_cast<float>(STAGE_H)});
    EXPECT_TRUE(stencil_clean());

    struct Probe {
      const char* where;
      int x;
      int y;
      float t;
    };
    const Probe probes[] = {
        {"linear, before the start", 24, 20, c.before_start},
        {"linear, just before the start", 36, 20, c.just_before_start},
        {"linear, inside the start", 44, 20, c.inside_start},
        {"linear, inside the end", 76, 20, c.inside_end},
        {"linear, just past the end", 84, 20, c.just_past_end},
        {"linear, further past the end", 104, 20, c.further_past_end},
        {"radial, inside the start", 4, 60, c.inside_start},
        {"radial, inside the end", 36, 60, c.inside_end},
        {"radial, just past the end", 44, 60, c.just_past_end},
        {"radial, further past the end", 64, 60, c.further_past_end},
    };
    for (const Probe& p : probes) {
      EXPECT_TRUE(near_color(pixel(p.x, p.y), ramp_at(p.t), 3))
          << p.where << " at " << p.x << ", " << p.y << ": expected the ramp at " << p.t;
    }
  }
}

}  // namespace
}  // namespace velmora
