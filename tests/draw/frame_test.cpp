/*
 * Tests that drawing a display list puts the right pixels on screen, covering stage letterboxing,
 * stencil masks and their nesting, button states, composed transforms, static and edit text, and
 * reuse of GPU resources from one frame to the next. FrameTest::build adds the characters to the
 * fixture's movie, makes the root timeline show the given tags, builds the display list and
 * advances it once so the tags become instances. Only after that can at_depth and id_at_depth find
 * anything. A test may then change instance fields and call frame again. Each frame() call also
 * checks that the renderer ended in its neutral state.
 */
#include "draw/frame.h"

#include <gtest/gtest.h>

#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::near_color;
using test::place;
using test::Rgba8;
using test::solid_rect;
using test::square_font;

// Float colours give the characters their fills; the Rgba8 twins are the exact pixels expected
// back, with WHITE8 the empty stage and BLACK8 the letterbox bars.
constexpr Rgba RED{1, 0, 0, 1};
constexpr Rgba GREEN{0, 1, 0, 1};
constexpr Rgba BLUE{0, 0, 1, 1};
constexpr Rgba8 RED8{255, 0, 0, 255};
constexpr Rgba8 GREEN8{0, 255, 0, 255};
constexpr Rgba8 BLUE8{0, 0, 255, 255};
constexpr Rgba8 WHITE8{255, 255, 255, 255};
constexpr Rgba8 BLACK8{0, 0, 0, 255};

// A clip depth turns the placed shape into a mask over the siblings above its depth, up to and
// including clip_depth; the mask's own fill never reaches the colour buffer.
PlaceTag mask_at(uint16_t depth, uint16_t id, uint16_t clip_depth) {
  PlaceTag tag = place(depth, id);
  tag.clip_depth = clip_depth;
  return tag;
}

class FrameTest : public test::DrawTest {
 protected:
  // A 64 x 64 white stage whose root shows the tags in its first frame.
  void build(std::vector<std::pair<uint16_t, Character>> characters,
             std::vector<DisplayTag> first_frame, float stage_width = 64, float stage_height = 64) {
    movie.stage_width = stage_width;
    movie.stage_height = stage_height;
    // Characters are taken by value, so each one can be moved into the movie.
    for (auto& [id, c] : characters) add_character(movie, id, std::move(c));
    movie.main_timeline = test::sprite(movie, {test::frame(std::move(first_frame))});
    list = new_display_list(test::share(test::take(movie)));
    // A single advance places the first frame's tags; without it the root has no children to look
    // up or draw.
    advance_frames(list, list.root);
  }

  // Children are keyed by the SWF depth minus 16384, so depth 1 is key -16383; at() throws if
  // nothing sits at that depth.
  InstanceId id_at_depth(uint16_t swf_depth, std::optional<InstanceId> parent = {}) {
    const SpriteInstance* sprite = sprite_payload(list.slots, parent.value_or(list.root));
    EXPECT_NE(sprite, nullptr);
    return sprite->children.at(int32_t{swf_depth} - 16384);
  }
  // A reference into the list's slot, so any change made through it shows in the next frame().
  Instance& at_depth(uint16_t swf_depth, std::optional<InstanceId> parent = {}) {
    return *occupied_slot(list.slots, id_at_depth(swf_depth, parent));
  }

  void frame(DrawableSize size = {64, 64}, Quality quality = Quality::Medium) {
    // Cleared first so that draw counts and emptiness checks see this frame's draws only.
    recorder->draws.clear();
    draw(renderer, list, *list.movie, quality, size);
    target->resolve();
    // Every frame must unwind its mask nesting, return to plain drawing, set high quality only for
    // Quality::High, and leave no stencil mark behind for the next frame.
    EXPECT_EQ(renderer.mask_level, 0u);
    EXPECT_EQ(renderer.mask_mode, MaskMode::Draw);
    EXPECT_EQ(renderer.high_quality, quality == Quality::High);
    EXPECT_TRUE(stencil_clean());
  }

  // The movie the next build() shows: sprites for it are built against it.
  Movie movie;
  DisplayList list;
};

TEST_F(FrameTest, LetterboxKeepsTheStageCentredOverBlack) {
  start(1000, 1000);
  build({{1, solid_rect(RED, 0, 0, 10, 10)}}, {place(1, 1)}, 550, 400);
  const Rgba background{0.2f, 0.4f, 0.6f, 1};
  // The list's movie is shared, so the background is changed on a copy rather than on the movie
  // itself.
  auto movie = std::make_shared<Movie>(*list.movie);
  movie->background = background;
  list.movie = movie;
  const Rgba8 bg = test::rgba8(background);

  // Viewport (0, 136, 1000, 727), y from the bottom: stage rows 137 to 863 from the top.
  frame({1000, 1000});
  EXPECT_EQ(pixel(500, 136), BLACK8);
  EXPECT_TRUE(near_color(pixel(5, 137), RED8));  // the shape at the stage's top left
  EXPECT_TRUE(near_color(pixel(5, 136), BLACK8));
  EXPECT_TRUE(near_color(pixel(500, 500), bg));
  EXPECT_TRUE(near_color(pixel(999, 863), bg));
  EXPECT_EQ(pixel(500, 864), BLACK8);
  EXPECT_TRUE(near_color(pixel(5, 140), RED8));
  EXPECT_TRUE(near_color(pixel(20, 140), bg));  // 10 stage px are 18.2 window px

  // A window twice as wide as the stage's aspect: (156, 0, 687, 500), bars left and right.
  start(1000, 500);
  frame({1000, 500});
  EXPECT_EQ(pixel(155, 250), BLACK8);
  EXPECT_TRUE(near_color(pixel(156, 250), bg));
  EXPECT_TRUE(near_color(pixel(842, 250), bg));
  EXPECT_EQ(pixel(843, 250), BLACK8);
  EXPECT_TRUE(near_color(pixel(160, 5), RED8));
  EXPECT_TRUE(near_color(pixel(160, 20), bg));
}

TEST_F(FrameTest, ZeroSizedWindowDrawsNothingAndStaysClean) {
  build({{1, solid_rect(RED, 0, 0, 64, 64)}}, {place(1, 1)});
  frame({0, 0});
  EXPECT_EQ(renderer.mask_level, 0u);
}

// The mask covers x 16..32 and y 8..56. Depths 2 and 3 lie within its clip depth of 3 and show
// only inside it, while depth 4 shows everywhere.
TEST_F(FrameTest, MaskClipsSiblingsUpToItsClipDepth) {
  build({{1, solid_rect(BLUE, 16, 8, 32, 56)},
         {2, solid_rect(RED, 0, 0, 64, 20)},
         {3, solid_rect(GREEN, 0, 20, 64, 40)},
         {4, solid_rect(BLUE, 0, 40, 64, 64)}},
        {mask_at(1, 1, 3), place(2, 2), place(3, 3), place(4, 4)});
  const auto probe = [&] {
    EXPECT_EQ(pixel(24, 12), RED8);
    EXPECT_EQ(pixel(8, 12), WHITE8);
    EXPECT_EQ(pixel(24, 4), WHITE8);  // above the mask
    EXPECT_EQ(pixel(24, 30), GREEN8);
    EXPECT_EQ(pixel(48, 30), WHITE8);
    EXPECT_EQ(pixel(8, 50), BLUE8);  // depth 4 is not masked
    EXPECT_EQ(pixel(48, 50), BLUE8);
  };
  frame();
  probe();
  // An invisible mask still clips.
  at_depth(1).visible = false;
  frame();
  probe();
  // An invisible maskee is not drawn.
  at_depth(2).visible = false;
  frame();
  EXPECT_EQ(pixel(24, 12), WHITE8);
  EXPECT_EQ(pixel(24, 30), GREEN8);
}

// With clip depth 3 and the only sibling at depth 5, nothing is masked: the mask area stays white
// and the red shape is drawn in full.
TEST_F(FrameTest, MaskWithoutMaskeesLeavesNoColour) {
  build({{1, solid_rect(BLUE, 0, 0, 64, 64)}, {2, solid_rect(RED, 0, 0, 32, 64)}},
        {mask_at(1, 1, 3), place(5, 2)});
  frame();
  EXPECT_EQ(pixel(16, 32), RED8);
  EXPECT_EQ(pixel(48, 32), WHITE8);
}

TEST_F(FrameTest, TwoMasksInARowEachClipOnlyTheirOwn) {
  build({{1, solid_rect(BLUE, 0, 0, 20, 64)},
         {2, solid_rect(BLUE, 40, 0, 60, 64)},
         {3, solid_rect(RED, 0, 0, 64, 32)},
         {4, solid_rect(GREEN, 0, 32, 64, 64)}},
        {mask_at(1, 1, 2), place(2, 3), mask_at(3, 2, 4), place(4, 4)});
  frame();
  EXPECT_EQ(pixel(10, 16), RED8);
  EXPECT_EQ(pixel(30, 16), WHITE8);
  EXPECT_EQ(pixel(50, 16), WHITE8);
  EXPECT_EQ(pixel(10, 48), WHITE8);
  EXPECT_EQ(pixel(30, 48), WHITE8);
  EXPECT_EQ(pixel(50, 48), GREEN8);
}

// The sprite at depth 2 is masked by the outer mask, and inside it a second mask nests. Red needs
// both masks and green only the outer one.
TEST_F(FrameTest, MaskInsideAMaskeeClipsWithinTheOuterMask) {
  Sprite inner = test::sprite(movie, {test::frame({mask_at(1, 2, 2), place(2, 3), place(3, 4)})});
  build({{1, solid_rect(BLUE, 0, 0, 40, 64)},    // outer mask: left part
         {2, solid_rect(BLUE, 0, 0, 64, 20)},    // inner mask: top band
         {3, solid_rect(RED, 0, 0, 64, 64)},     // masked by both
         {4, solid_rect(GREEN, 0, 40, 64, 64)},  // masked by the outer one only
         {10, inner}},
        {mask_at(1, 1, 2), place(2, 10)});
  frame();
  EXPECT_EQ(pixel(20, 10), RED8);
  EXPECT_EQ(pixel(50, 10), WHITE8);
  EXPECT_EQ(pixel(20, 30), WHITE8);
  EXPECT_EQ(pixel(20, 50), GREEN8);
  EXPECT_EQ(pixel(50, 50), WHITE8);
  // The inner mask's content went in at level 1.
  bool level_two = false;
  for (const auto& [key, handle] : renderer.pipelines) level_two |= key.mask_level == 2;
  EXPECT_TRUE(level_two);
}

TEST_F(FrameTest, NoMaskIsWrittenPastTheDeepestLevel) {
  build({{1, solid_rect(BLUE, 0, 0, 64, 64)},
         {2, solid_rect(RED, 0, 0, 64, 64)},
         {3, solid_rect(GREEN, 0, 0, 64, 64)}},
        {mask_at(1, 1, 2), place(2, 2), place(3, 3)});
  // Frame setup is done by hand here, because draw_children is called directly with the level
  // forced to the maximum.
  begin_frame();
  renderer.mask_level = MAX_MASK_LEVEL;
  const std::vector<InstanceId> ids = child_indices(list.slots, list.root);
  draw_children(renderer, list, *list.movie, ids, IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM,
                DrawMode::Normal);
  // The mask is skipped rather than written, so the level never goes past MAX_MASK_LEVEL and its
  // maskee at depth 2 is dropped with it.
  EXPECT_EQ(renderer.mask_level, MAX_MASK_LEVEL);
  // Only the sibling past the mask's depth is drawn: its stencil and cover passes.
  ASSERT_EQ(recorder->draws.size(), 2u);
  EXPECT_EQ(mode_of(recorder->draws[1]), StencilMode::Cover);
  end_frame();
}

TEST_F(FrameTest, ButtonDrawsThePartsOfItsState) {
  Button button = test::button({test::button_record(1, 1, 1),    // up
                                test::button_record(2, 2, 2),    // over
                                test::button_record(3, 3, 6),    // over and down
                                test::button_record(4, 4, 8)});  // hit test only
  build({{1, solid_rect(RED, 0, 0, 20, 20)},
         {2, solid_rect(GREEN, 0, 0, 20, 20)},
         {3, solid_rect(BLUE, 10, 0, 30, 20)},
         {4, solid_rect(BLUE, 40, 40, 60, 60)},
         {9, button}},
        {place(1, 9)});
  struct Case {
    uint16_t state;
    Rgba8 left;
    Rgba8 right;
  };
  const Case cases[] = {
      {0, RED8, WHITE8}, {1, GREEN8, BLUE8},  {2, WHITE8, BLUE8},
      {3, RED8, WHITE8}, {500, RED8, WHITE8},  // outside up, over and down: up
  };
  for (const Case& c : cases) {
    // current_frame holds the button state: 0 up, 1 over, 2 down. The record flags are bits 1 up,
    // 2 over, 4 down and 8 hit test, so the flags-6 record shows in both over and down, and the
    // hit-only record never shows at (50, 50).
    at_depth(1).current_frame = c.state;
    frame();
    EXPECT_EQ(pixel(5, 10), c.left) << c.state;
    EXPECT_EQ(pixel(25, 10), c.right) << c.state;
    EXPECT_EQ(pixel(50, 50), WHITE8) << c.state;
  }
}

TEST_F(FrameTest, TransformsComposeParentAfterChild) {
  Sprite sprite = test::sprite(movie, {test::frame({test::translated(place(1, 1), 10, 0)})});
  PlaceTag outer = place(1, 10);
  outer.matrix = Matrix{2, 0, 0, 2, 4, 4};  // the child's offset is scaled too
  // Multiply and then add: the parent halves red and adds 0.5 to blue after the child's own
  // transform has run.
  outer.color_transform = ColorTransform{{0.5f, 1, 1, 1}, {0, 0, 0.5f, 0}};
  build({{1, solid_rect(Rgba{1, 0.5f, 0, 1}, 0, 0, 8, 8)}, {10, sprite}}, {outer});
  at_depth(1, id_at_depth(1)).color_transform = ColorTransform{{1, 1, 1, 1}, {0, 0, 0.25f, 0}};
  frame();
  // (0..8) -> +10 -> x2 -> +4: 24..40.
  EXPECT_EQ(pixel(22, 10), WHITE8);
  // red 1 x 0.5, green 0.5, blue (0 + 0.25) x 1 + 0.5.
  EXPECT_TRUE(near_color(pixel(26, 10), {128, 128, 191, 255}));
  EXPECT_TRUE(near_color(pixel(38, 18), {128, 128, 191, 255}));
  EXPECT_EQ(pixel(42, 10), WHITE8);
}

TEST_F(FrameTest, InvisibleSpriteHidesItsSubtree) {
  Sprite sprite = test::sprite(movie, {test::frame({place(1, 1)})});
  build({{1, solid_rect(RED, 0, 0, 64, 64)}, {10, sprite}}, {place(1, 10)});
  frame();
  EXPECT_EQ(pixel(32, 32), RED8);
  at_depth(1).visible = false;
  frame();
  EXPECT_EQ(pixel(32, 32), WHITE8);
  // An invisible sprite records no draw at all, not even a stencil pass.
  EXPECT_TRUE(recorder->draws.empty());
}

TEST_F(FrameTest, StaticTextGlyphsTakeTheirColoursAndSkipMissingFonts) {
  StaticText text;
  text.matrix = Matrix{1, 0, 0, 1, 2, 0};
  // The text's matrix shifts every glyph 2 px right. The glyph naming font 99 is skipped, and the
  // glyphs after it are still drawn.
  test::set_glyphs(text, {GlyphEntry{RED, 0, 4, 30, 20, 5},      // at (6..26, 10..30)
                          GlyphEntry{GREEN, 0, 34, 30, 20, 99},  // no such font
                          GlyphEntry{BLUE, 0, 34, 60, 20, 5}});  // at (36..56, 40..60)
  build({{5, square_font()}, {6, text}, {7, Sound{}}}, {place(1, 6)});
  frame();
  EXPECT_EQ(pixel(8, 12), RED8);
  EXPECT_EQ(pixel(24, 28), RED8);
  EXPECT_EQ(pixel(4, 12), WHITE8);
  EXPECT_EQ(pixel(40, 20), WHITE8);
  EXPECT_EQ(pixel(40, 50), BLUE8);
}

TEST_F(FrameTest, EditTextDrawsItsCurrentTextAlignedInItsColour) {
  EditText field;
  field.font_id = 5;
  field.height = 16;
  field.bounds = Rect{0, 0, 64, 30};
  field.color = GREEN;
  field.align = 2;
  field.initial_text = "AA";
  build({{5, square_font()}, {6, field}}, {place(1, 6)});
  frame();
  // Centred: (60 - 32) / 2 + 2 = 16; baseline 2 + 16 = 18.
  EXPECT_EQ(pixel(14, 10), WHITE8);
  EXPECT_EQ(pixel(17, 10), GREEN8);
  EXPECT_EQ(pixel(46, 10), GREEN8);
  EXPECT_EQ(pixel(49, 10), WHITE8);
  // The right-align flag.
  at_depth(1).current_frame = 1;
  frame();
  EXPECT_EQ(pixel(17, 10), WHITE8);
  EXPECT_EQ(pixel(33, 10), GREEN8);
  EXPECT_EQ(pixel(60, 10), GREEN8);
  // The current text, as a script sets it.
  std::get<EditTextInstance>(at_depth(1).kind).current_text = "A";
  frame();
  EXPECT_EQ(pixel(45, 10), WHITE8);
  EXPECT_EQ(pixel(50, 10), GREEN8);
}

TEST_F(FrameTest, DirectlyPlacedBitmapDrawsNothing) {
  Bitmap bitmap{std::pmr::vector<uint8_t>(16, 255), 2, 2};
  // A bitmap, a sound and an id with no character can all be placed, and none of them records a
  // draw.
  build({{1, bitmap}, {2, Sound{}}}, {place(1, 1), place(2, 2), place(3, 77)});
  frame();
  EXPECT_TRUE(recorder->draws.empty());
  EXPECT_EQ(pixel(1, 1), WHITE8);
}

// The first frame creates buffers for a mask, a bitmap fill and a gradient fill. Later frames at
// other qualities must reuse them and create nothing new, and at High they repeat the same number
// of draws.
TEST_F(FrameTest, SteadyFrameCreatesNothing) {
  Bitmap bitmap{std::pmr::vector<uint8_t>(16, 255), 2, 2};
  Shape painted = solid_rect(RED, 0, 0, 32, 32);
  const auto rect_segments = [](float x0, float y0, float x1, float y1) {
    const Shape shape = solid_rect(RED, x0, y0, x1, y1);
    return test::segments_of(shape.groups[0], shape.groups[0].fills[0]);
  };
  test::add_fill(painted.groups[0], BitmapFill{3, Matrix{8, 0, 0, 8, 32, 0}, true, true},
                 rect_segments(32, 0, 64, 32));
  test::add_fill(
      painted.groups[0],
      GradientFill{{{0, RED}, {1, BLUE}}, Matrix{32, 0, 0, 32, 32, 48}, LinearGradient{}},
      rect_segments(0, 32, 64, 64));
  build({{1, solid_rect(BLUE, 0, 0, 64, 64)}, {2, painted}, {3, bitmap}},
        {mask_at(1, 1, 2), place(2, 2)});
  frame();
  EXPECT_GT(recorder->creations(), 0u);
  const uint32_t creations = recorder->creations();
  const size_t draws = recorder->draws.size();
  frame({64, 64}, Quality::High);
  EXPECT_EQ(recorder->creations(), creations);
  EXPECT_EQ(recorder->draws.size(), draws);
  frame({64, 64}, Quality::Low);
  EXPECT_EQ(recorder->creations(), creations);
}

// The child's transform runs first. mult is the product of the two, here 2 x 0.5 = 1 for red. add
// is the child's add times the parent's mult plus the parent's add, so green is 0.25 x 2 = 0.5 and
// alpha is 0.5 x 0.25 = 0.125.
TEST(ConcatColorTransform, ChildFirstThenParent) {
  const ColorTransform parent{{0.5f, 2, 1, 0.25f}, {0.1f, 0, 0.5f, 0}};
  const ColorTransform own{{2, 0.5f, 1, 4}, {0.2f, 0.25f, 0, 0.5f}};
  const ColorTransform world = concat_color_transform(parent, own);
  EXPECT_EQ(world.mult, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(world.add, (Rgba{0.1f + 0.2f * 0.5f, 0.5f, 0.5f, 0.125f}));
}

}  // namespace
}  // namespace velmora
