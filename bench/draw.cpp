// Whole frames through draw on the offscreen test context: a 550 x 400 stage of 80 sprites,
// each with solid, gradient, stroked and bitmap shapes and a line of static text, plus a mask
// over a row of shapes: about 400 instances and 1,500 mesh draws a frame.
//
// DrawFrame/warm: caches filled by an earlier frame; a frame only sets state and draws.
// DrawFrame/cold: the first frame of a fresh renderer, building and uploading every mesh.
// Both wait for the GPU (glFinish), so the software rasteriser's work is counted.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "support/allocation_counter.h"
#include "support/gl_context.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr float kStageWidth = 550;
constexpr float kStageHeight = 400;

std::vector<Segment> circle(float cx, float cy, float r) {
  std::vector<Segment> out;
  constexpr int kParts = 8;
  for (int i = 0; i < kParts; ++i) {
    const float a0 = 6.2831855f * static_cast<float>(i) / kParts;
    const float a1 = 6.2831855f * static_cast<float>(i + 1) / kParts;
    const float am = (a0 + a1) * 0.5f;
    const float rc = r / std::cos((a1 - a0) * 0.5f);
    out.push_back(CurveSegment{{cx + r * std::cos(a0), cy + r * std::sin(a0)},
                               {cx + rc * std::cos(am), cy + rc * std::sin(am)},
                               {cx + r * std::cos(a1), cy + r * std::sin(a1)}});
  }
  return out;
}

std::vector<Segment> box(float x0, float y0, float x1, float y1) {
  return test::polygon_segments({test::square(x0, y0, x1, y1)});
}

Movie scene_movie() {
  Movie movie;
  movie.stage_width = kStageWidth;
  movie.stage_height = kStageHeight;

  // 1: three solid fills and a stroke.
  Shape solids;
  PathGroup g1;
  test::add_fill(g1, SolidFill{{0.9f, 0.2f, 0.2f, 1}}, circle(10, 10, 9));
  test::add_fill(g1, SolidFill{{0.2f, 0.7f, 0.3f, 0.8f}}, box(4, 4, 24, 16));
  test::add_fill(g1, SolidFill{{0.1f, 0.3f, 0.9f, 1}}, circle(18, 14, 5));
  test::add_stroke(g1, LineStyle{{0, 0, 0, 1}, 1.5f}, circle(10, 10, 9));
  solids.groups.push_back(g1);
  add_character(movie, 1, solids);

  // 2: a radial gradient and a solid.
  Shape gradient;
  PathGroup g2;
  test::add_fill(g2,
                 GradientFill{{{0, {1, 1, 0, 1}}, {0.6f, {1, 0.5f, 0, 1}}, {1, {0.5f, 0, 0, 0}}},
                              Matrix{0.02f * 819.2f, 0, 0, 0.02f * 819.2f, 12, 12},
                              RadialGradient{},
                              SpreadMode::Pad},
                 circle(12, 12, 12));
  test::add_fill(g2, SolidFill{{0.3f, 0.3f, 0.3f, 0.5f}}, box(0, 20, 24, 24));
  gradient.groups.push_back(g2);
  add_character(movie, 2, gradient);

  // 3: a repeating, smoothed bitmap fill of a 16 x 16 bitmap.
  Bitmap bitmap;
  bitmap.width = 16;
  bitmap.height = 16;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t v = ((i / 16 + i % 16) % 2) ? 255 : 40;
    bitmap.rgba.insert(bitmap.rgba.end(), {v, 128, static_cast<uint8_t>(255 - v), 255});
  }
  add_character(movie, 4, bitmap);
  Shape tiled;
  PathGroup g3;
  test::add_fill(g3, BitmapFill{4, Matrix{0.5f, 0, 0, 0.5f, 0, 0}, true, true}, box(0, 0, 20, 20));
  tiled.groups.push_back(g3);
  add_character(movie, 3, tiled);

  // 5: a font of 12 round glyphs; 6: a line of text in it.
  Font font;
  font.ascent = 900;
  font.descent = 124;
  for (int i = 0; i < 12; ++i) {
    Glyph glyph;
    glyph.segments = test::to_pmr(circle(300, -400, 200 + 20 * static_cast<float>(i)));
    const auto inner = circle(300, -400, 100);
    glyph.segments.insert(glyph.segments.end(), inner.begin(), inner.end());
    glyph.advance = 600;
    font.code_map[static_cast<uint16_t>('a' + i)] = font.glyphs.size();
    font.glyphs.push_back(glyph);
  }
  add_character(movie, 5, font);
  StaticText text;
  for (int i = 0; i < 12; ++i) {
    append_glyph(
        text, GlyphEntry{
                  {0, 0, 0, 1}, static_cast<uint32_t>(i), 6.0f * static_cast<float>(i), 40, 10, 5});
  }
  add_character(movie, 6, text);

  // 10: the sprite that repeats over the stage.
  add_character(
      movie, 10,
      test::sprite(movie,
                   {test::frame({test::place(1, 1), test::translated(test::place(2, 2), 26, 0),
                                 test::translated(test::place(3, 3), 0, 22), test::place(4, 6)})}));

  // The root: a 10 x 8 grid of sprites, then a mask over a row of shapes.
  std::vector<DisplayTag> tags;
  uint16_t depth = 1;
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 10; ++col) {
      tags.push_back(test::translated(test::place(depth++, 10), 55.0f * static_cast<float>(col),
                                      50.0f * static_cast<float>(row)));
    }
  }
  PlaceTag mask = test::translated(test::place(depth++, 2), 100, 360);
  mask.matrix->a = 10;
  mask.matrix->d = 1.5f;
  mask.clip_depth = static_cast<uint16_t>(depth + 10);
  tags.push_back(mask);
  for (int i = 0; i < 10; ++i) {
    tags.push_back(test::translated(test::place(depth++, 1), 30.0f * static_cast<float>(i), 370));
  }
  movie.main_timeline = test::sprite(movie, {test::frame(tags)});
  return movie;
}

struct Bench {
  std::unique_ptr<test::GlTarget> target;
  std::unique_ptr<GlBackend> gl;
  std::unique_ptr<test::RecordingBackend> recorder;
  DisplayList list;
};

Bench& bench() {
  static Bench b = [] {
    std::string error;
    if (!test::make_gl_context_current(error)) {
      std::fprintf(stderr, "no GL context: %s\n", error.c_str());
      std::exit(1);
    }
    Bench b;
    b.target = std::make_unique<test::GlTarget>(550, 400, 1);
    b.gl = std::make_unique<GlBackend>();
    b.gl->set_default_framebuffer(b.target->framebuffer(), 550, 400);
    b.recorder = std::make_unique<test::RecordingBackend>(*b.gl);
    b.list = new_display_list(test::share(scene_movie()));
    advance_frames(b.list, b.list.root);
    return b;
  }();
  return b;
}

void frame(Renderer& renderer, Bench& b) {
  draw(renderer, b.list, *b.list.movie, Quality::High, DrawableSize{550, 400});
  glFinish();
}

void BM_DrawFrameWarm(benchmark::State& state) {
  Bench& b = bench();
  Renderer renderer = create_renderer(*b.recorder);
  frame(renderer, b);
  const uint32_t creations = b.recorder->creations();
  b.recorder->draws.clear();
  frame(renderer, b);
  const size_t gl_draws = b.recorder->draws.size();
  for (auto _ : state) frame(renderer, b);
  state.counters["instances"] = static_cast<double>(b.list.slots.size());
  // Two GL draws (stencil, cover) per mesh draw outside masks.
  state.counters["mesh_draws"] = static_cast<double>(gl_draws) / 2;
  state.counters["warm_creations"] = static_cast<double>(b.recorder->creations() - creations);
}
BENCHMARK(BM_DrawFrameWarm)->Name("DrawFrame/warm")->Unit(benchmark::kMillisecond);

// A warm frame and tick allocate nothing: the counter must stay where it was.
void BM_WarmFrameAllocations(benchmark::State& state) {
  Bench& b = bench();
  Renderer renderer = create_renderer(*b.recorder);
  frame(renderer, b);
  advance_frames(b.list, b.list.root);
  b.recorder->draws.clear();
  uint64_t counted = 0;
  for (auto _ : state) {
    const uint64_t before = test::allocation_count();
    advance_frames(b.list, b.list.root);
    frame(renderer, b);
    counted += test::allocation_count() - before;
    b.recorder->draws.clear();  // the recording backend's own list keeps its room
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WarmFrameAllocations)
    ->Name("DrawFrame/warm_allocations")
    ->Unit(benchmark::kMillisecond);

void BM_DrawFrameCold(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer = create_renderer(*b.recorder);
    glFinish();
    state.ResumeTiming();
    frame(renderer, b);
  }
}
BENCHMARK(BM_DrawFrameCold)->Name("DrawFrame/cold")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
