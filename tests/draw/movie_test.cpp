// Movies written as SWF bytes, loaded as the program loads them, advanced and drawn: in
// process through draw, and through the velmora-snapshot tool.
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/definition_writer.h"
#include "support/loaded_movie.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using test::Bytes;
using test::Rgba8;

// Expected pixels as 8-bit RGBA. BACKGROUND8 matches the movies' set_background_color(32, 64, 96),
// and BLACK8 is what the snapshot tool's letterbox bars read back as.
constexpr Rgba8 RED8{255, 0, 0, 255};
constexpr Rgba8 GREEN8{0, 255, 0, 255};
constexpr Rgba8 BACKGROUND8{32, 64, 96, 255};
constexpr Rgba8 BLACK8{0, 0, 0, 255};

// A MATRIX record with no scale or rotate terms, only a translation in twips at 20 per pixel, so
// translate(5, 5) writes 100, 100.
Bytes translate(int32_t x_px, int32_t y_px) {
  return test::BitWriter().matrix(std::nullopt, std::nullopt, x_px * 20, y_px * 20).finish();
}

// 64 x 48: a 10 px red square at (5, 5), moved to (30, 5) in frame 2; frame 3 adds a copy at
// (5, 30) turned green by its colour transform.
Bytes three_frame_movie() {
  // Frame 1 places character 1 at depth 1. Frame 2's record sets move and no character id, so it
  // only moves the instance already at depth 1. Frame 3 adds a second instance at depth 2.
  test::PlaceObject2 first;
  first.depth = 1;
  first.character_id = 1;
  first.matrix = translate(5, 5);
  test::PlaceObject2 moved;
  moved.depth = 1;
  moved.move = true;
  moved.matrix = translate(30, 5);
  test::PlaceObject2 copy;
  copy.depth = 2;
  copy.character_id = 1;
  copy.matrix = translate(5, 30);
  // Multipliers {0, 256, 256, 256} and offsets {0, 255, 0, 0} take the red square (255, 0, 0) to
  // red 0, green 0 + 255 and blue 0, with alpha kept: pure green.
  copy.color_transform =
      test::BitWriter()
          .cxform(std::array<int32_t, 4>{0, 256, 256, 256}, std::array<int32_t, 4>{0, 255, 0, 0})
          .finish();
  // The shape's 200 twips make the 10 px side, so the square at (5, 5) covers pixels 5..15 and
  // each probe below sits at a square's centre.
  return test::movie(
      64, 48,
      {test::set_background_color(32, 64, 96),
       test::tag(2, test::solid_rect_shape_body(1, 1, 200, 200, {255, 0, 0})),
       test::place_object2(first), test::show_frame(), test::place_object2(moved),
       test::show_frame(), test::place_object2(copy), test::show_frame(), test::end_tag()});
}

class MovieTest : public test::DrawTest {};

TEST_F(MovieTest, BuiltMovieDrawsEachTickItAdvances) {
  start(64, 48);
  const std::shared_ptr<const Movie> movie = test::loaded_movie(three_frame_movie());
  ASSERT_NE(movie, nullptr);
  DisplayList list = new_display_list(movie);
  struct Tick {
    int x;
    int y;
    Rgba8 color;
  };
  // After each tick, probes of the frame it entered.
  const std::vector<std::vector<Tick>> ticks = {
      {{10, 10, RED8}, {35, 10, BACKGROUND8}, {10, 35, BACKGROUND8}},
      {{10, 10, BACKGROUND8}, {35, 10, RED8}, {10, 35, BACKGROUND8}},
      {{10, 10, BACKGROUND8}, {35, 10, RED8}, {10, 35, GREEN8}},
      {{10, 10, RED8}, {35, 10, BACKGROUND8}, {10, 35, BACKGROUND8}},  // looped to frame 1
  };
  // Each pass advances one frame and then draws it, so ticks[t] checks frame t + 1. The fourth
  // tick loops back to frame 1, which must drop the depth 2 copy and undo the move.
  for (size_t t = 0; t < ticks.size(); ++t) {
    advance_frames(list, list.root);
    draw(renderer, list, *movie, Quality::Medium, DrawableSize{64, 48});
    EXPECT_TRUE(stencil_clean()) << "tick " << t + 1;
    for (const Tick& probe : ticks[t]) {
      // Every probe sits well inside a square or well away from one, so an exact colour is
      // expected with no tolerance.
      EXPECT_EQ(pixel(probe.x, probe.y), probe.color)
          << "tick " << t + 1 << " at " << probe.x << ", " << probe.y;
    }
  }
}

// A button's parts are drawn through the colour transforms of their own records, one state at a
// time, as the pointer moves the button from up to over to down.
TEST_F(MovieTest, ButtonPartsAreDrawnThroughTheirRecordsColourTransforms) {
  start(64, 48);
  using Terms = std::array<int32_t, 4>;  // raw SWF units: 8.8 multipliers, offsets in bytes
  // The identity terms: 8.8 multipliers of 1.0 and zero offsets.
  constexpr Terms KEEP{256, 256, 256, 256};
  constexpr Terms NONE{0, 0, 0, 0};
  const test::Color8 square{64, 128, 192};
  constexpr Rgba8 BACKGROUND{32, 64, 96, 255};
  struct Case {
    const char* step;
    std::function<void(GameState&)> act;
    uint16_t state;
    Terms mult;
    Terms add;
  };
  // Case i runs act and then expects the button in state i. It also supplies the transform for the
  // record shown in that state.
  const Case cases[] = {
      {"placed", [](GameState&) {}, BUTTON_UP, {256, 128, 128, 256}, {128, 0, 0, 0}},  // tinted
      {"hovered",
       [](GameState& game) { pointer_moved(game, 20, 20); },
       BUTTON_OVER,
       {256, 256, 256, 128},
       NONE},  // faded to half
      {"pressed",
       [](GameState& game) { pointer_pressed(game); },
       BUTTON_DOWN,
       {0, 256, 256, 64},
       {255, -192, 0, 0}},  // tinted and faded, green clamped at 0
  };

  // One record per state, each showing the same 20 px square at (10, 10) through its own
  // transform, and a hit-test record over the same square.
  std::vector<test::ButtonRecordFields> records;
  for (size_t i = 0; i < std::size(cases); ++i) {
    test::ButtonRecordFields part;
    // Case i's record sets flag bit i (1, 2, 4), and the hit-test record below uses 0x08. Each
    // record has its own depth, 1 to 4.
    part.flags = static_cast<uint8_t>(1u << i);
    part.character_id = 1;
    part.depth = static_cast<uint16_t>(i + 1);
    // Terms equal to the identity are left unset, so the hovered record carries no offsets and the
    // placed and pressed records carry both.
    if (cases[i].mult != KEEP) part.mult = cases[i].mult;
    if (cases[i].add != NONE) part.add = cases[i].add;
    records.push_back(part);
  }
  test::ButtonRecordFields hit;
  hit.flags = 0x08;
  hit.character_id = 1;
  hit.depth = 4;
  records.push_back(hit);
  test::PlaceObject2 placed;
  placed.depth = 1;
  placed.character_id = 2;
  // The 400-twip square is 20 px and is placed at (10, 10). It covers 10..30, so (20, 20) and (12,
  // 27) fall inside it and (35, 20) falls outside.
  placed.matrix = translate(10, 10);
  const std::shared_ptr<const Movie> movie = test::loaded_movie(
      test::movie(64, 48,
                  {test::set_background_color(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2]),
                   test::tag(2, test::solid_rect_shape_body(1, 1, 400, 400, square)),
                   test::tag(34, test::define_button2_body(2, records)),
                   test::place_object2(placed), test::show_frame(), test::end_tag()}));
  ASSERT_NE(movie, nullptr);
  GameState game = new_game_state(movie, SettingsStore{});
  // One tick places the button. The root must then hold exactly one child, whose instance id is
  // checked in every step.
  tick_frame(game);
  const SpriteInstance* root = sprite_payload(game.display_list.slots, game.display_list.root);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->children.size(), 1u);
  const InstanceId button = root->children.begin()->second;

  const uint8_t source[3] = {square.r, square.g, square.b};
  for (const Case& c : cases) {
    // The cases run in order on the same game, so pressing happens while the pointer is still over
    // the button from the previous step.
    c.act(game);
    ASSERT_EQ(game.display_list.slots[button]->current_frame, c.state) << c.step;
    draw(renderer, game.display_list, *movie, Quality::Medium, DrawableSize{64, 48});
    EXPECT_TRUE(stencil_clean()) << c.step;
    // Each channel times its multiplier plus its offset, clamped, then blended over the
    // background by the transformed alpha.
    const auto transformed = [&](size_t k, double value) {
      // For example, pressed green: 128 / 255 * 256 / 256 - 192 / 255 is below 0, so it clamps to
      // 0. Placed red: 64 / 255 + 128 / 255 = 192 / 255.
      return std::clamp(value / 255 * c.mult[k] / 256 + c.add[k] / 255.0, 0.0, 1.0);
    };
    // Alpha is the transform of an opaque source: 0.5 when hovered and 64 / 256 = 0.25 when
    // pressed.
    const double alpha = transformed(3, 255);
    Rgba8 expected{0, 0, 0, 255};
    for (size_t k = 0; k < 3; ++k) {
      const double blended =
          transformed(k, source[k]) * alpha + BACKGROUND[k] / 255.0 * (1 - alpha);
      expected[k] = static_cast<uint8_t>(std::lround(blended * 255));
    }
    EXPECT_TRUE(test::near_color(pixel(20, 20), expected)) << c.step;
    EXPECT_TRUE(test::near_color(pixel(12, 27), expected)) << c.step;
    EXPECT_EQ(pixel(35, 20), BACKGROUND) << c.step;
  }
}

struct Png {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  Rgba8 at(int x, int y) const {
    // Rows are packed top-down with four bytes per pixel and no padding.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

std::optional<Png> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The simplified libpng API reads the header first. Setting format to RGBA afterwards makes the
  // finish call convert any source format to 8-bit RGBA.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Png png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means packed rows. A decode failure returns nullopt instead of a partial
  // image.
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return std::nullopt;
  return png;
}

int run_snapshot(const std::string& arguments) {
  // The tool is expected next to the binary named by VELMORA_EXE_PATH. Callers quote every path
  // they pass in arguments.
  const auto tool = std::filesystem::path(VELMORA_EXE_PATH).parent_path() / "velmora-snapshot";
  const std::string command = "\"" + tool.string() + "\" " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // Gives the tool's exit code, or -1 when it did not exit normally, for example when it was
  // killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Snapshot, WritesTheFrameAfterTheGivenTicksAsPng) {
  test::TempDir dir;
  const auto swf = dir.path / "movie.swf";
  test::write_file(swf, three_frame_movie());

  const auto stage = dir.path / "stage.png";
  // With three ticks the picture is frame 3, so it must match the third tick of
  // BuiltMovieDrawsEachTickItAdvances. (63, 47) checks the last pixel.
  ASSERT_EQ(run_snapshot("\"" + swf.string() + "\" \"" + stage.string() + "\" --ticks 3"), 0);
  const std::optional<Png> png = read_png(stage);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 64);
  EXPECT_EQ(png->height, 48);
  EXPECT_EQ(png->at(10, 10), BACKGROUND8);
  EXPECT_EQ(png->at(35, 10), RED8);
  EXPECT_EQ(png->at(10, 35), GREEN8);
  EXPECT_EQ(png->at(63, 47), BACKGROUND8);

  // A wider window letterboxes: the stage sits in (32, 0, 64, 48).
  const auto wide = dir.path / "wide.png";
  // With no --ticks option it is the first frame that shows.
  ASSERT_EQ(run_snapshot("\"" + swf.string() + "\" \"" + wide.string() + "\" --size 128x48"), 0);
  const std::optional<Png> letterboxed = read_png(wide);
  ASSERT_TRUE(letterboxed);
  EXPECT_EQ(letterboxed->width, 128);
  // Columns 31 and 96 lie just outside the stage's 32..95, in the bars.
  EXPECT_EQ(letterboxed->at(31, 24), BLACK8);
  EXPECT_EQ(letterboxed->at(32 + 10, 10), RED8);
  EXPECT_EQ(letterboxed->at(32 + 35, 10), BACKGROUND8);
  EXPECT_EQ(letterboxed->at(96, 24), BLACK8);
}

// The window draws with 4x multisampling, so an edge through the middle of a pixel column
// gives that column half of each colour; a single-sampled picture would give all of one.
TEST(Snapshot, DrawsWithTheWindowsMultisampling) {
  test::PlaceObject2 square;
  square.depth = 1;
  square.character_id = 1;
  // 110 twips is 5.5 px, so the square's edges run through the middles of columns and rows 5 and
  // 15.
  square.matrix = test::BitWriter().matrix(std::nullopt, std::nullopt, 110, 110).finish();
  const Bytes movie =
      test::movie(64, 48,
                  {test::set_background_color(32, 64, 96),
                   test::tag(2, test::solid_rect_shape_body(1, 1, 200, 200, {255, 0, 0})),
                   test::place_object2(square), test::show_frame(), test::end_tag()});
  test::TempDir dir;
  const auto swf = dir.path / "movie.swf";
  test::write_file(swf, movie);
  const auto out = dir.path / "edge.png";
  ASSERT_EQ(run_snapshot("\"" + swf.string() + "\" \"" + out.string() + "\""), 0);
  const std::optional<Png> png = read_png(out);
  ASSERT_TRUE(png);
  // The square covers 5.5 to 15.5 on both axes.
  EXPECT_EQ(png->at(10, 10), RED8);
  // Half red over half background per channel: (32 + 255 + 1) / 2 = 144, 32 and 48. The tolerance
  // of 8 allows for where the four samples fall.
  const Rgba8 half{(32 + 255 + 1) / 2, 64 / 2, 96 / 2, 255};
  EXPECT_TRUE(test::near_color(png->at(5, 10), half, 8));
  EXPECT_TRUE(test::near_color(png->at(15, 10), half, 8));
  EXPECT_TRUE(test::near_color(png->at(10, 5), half, 8));
}

TEST(Snapshot, RefusesBadArgumentsAndUnreadableMovies) {
  test::TempDir dir;
  const auto junk = dir.path / "junk.swf";
  test::write_file(junk, std::string_view("not a movie at all"));
  const auto out = dir.path / "out.png";
  // Exit code 2 marks bad arguments, here a missing output path and a zero size. Code 1 marks a
  // movie that cannot be read, and in that case no output file may be left behind.
  EXPECT_EQ(run_snapshot("\"" + junk.string() + "\""), 2);
  EXPECT_EQ(run_snapshot("\"" + junk.string() + "\" \"" + out.string() + "\" --size 0x5"), 2);
  EXPECT_EQ(run_snapshot("\"" + junk.string() + "\" \"" + out.string() + "\""), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace velmora
