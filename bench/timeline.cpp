// Timeline playback costs: one tick over a tree of about 10,000 instances, and a backward jump
// (a rebuild from frame 1) in a long timeline.
#include <benchmark/benchmark.h>

#include "display/display_list.h"
#include "display/timeline.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::frame;
using test::modify;
using test::place;
using test::share;
using test::translated;

constexpr uint16_t SHAPE = 1;

// Places count children of character at depths 1..count on frame 1, then moves each of them on
// every later frame.
Sprite moving_children(Movie& movie, uint16_t character, uint16_t count, size_t frames) {
  Sprite definition;
  test::FrameSpec first;
  for (uint16_t depth = 1; depth <= count; ++depth) {
    first.tags.push_back(translated(place(depth, character), static_cast<float>(depth), 0));
  }
  test::append_frame(movie, definition, first);
  for (size_t k = 1; k < frames; ++k) {
    test::FrameSpec next;
    for (uint16_t depth = 1; depth <= count; ++depth) {
      next.tags.push_back(
          translated(modify(depth), static_cast<float>(depth), static_cast<float>(k)));
    }
    test::append_frame(movie, definition, next);
  }
  return definition;
}

void clear_queues(DisplayList& list) {
  list.script_queue.clear();
  list.sound_queue.clear();
  list.created.clear();
  list.removed.clear();
}

// Root -> 10 sprites -> 10 sprites each -> 10 sprites each -> 9 shapes each, every sprite
// looping over 4 frames: 10 + 100 + 1000 sprites and 9000 shapes. The root's children are placed
// one per tick, as the tree is larger than one tick may create.
void BM_TickTenThousandInstances(benchmark::State& state) {
  Movie movie;
  add_character(movie, SHAPE, Shape{});
  add_character(movie, 3, moving_children(movie, SHAPE, 9, 4));
  add_character(movie, 4, moving_children(movie, 3, 10, 4));
  add_character(movie, 5, moving_children(movie, 4, 10, 4));
  DisplayList list = new_display_list(share(std::move(movie)));
  for (int32_t depth = 1; depth <= 10; ++depth) {
    advance_frames(list, list.root);
    place_at_depth(list, list.root, depth, 5, "");
  }
  advance_frames(list, list.root);
  clear_queues(list);
  size_t occupied = 0;
  for (const InstanceSlot& slot : list.slots) occupied += slot != nullptr;
  for (auto _ : state) {
    advance_frames(list, list.root);
    clear_queues(list);
  }
  state.counters["instances"] = static_cast<double>(occupied);
}
BENCHMARK(BM_TickTenThousandInstances)->Unit(benchmark::kMicrosecond);

// 1,000 frames moving 100 depths; each iteration rebuilds frame 999 from frame 1.
void BM_BackwardJump(benchmark::State& state) {
  Movie movie;
  add_character(movie, SHAPE, Shape{});
  add_character(movie, 3, moving_children(movie, SHAPE, 100, 1000));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, list.root, 1, 3, "");
  goto_frame(list, id, 1000);
  for (auto _ : state) {
    goto_frame(list, id, 999);
    state.PauseTiming();
    goto_frame(list, id, 1000);
    clear_queues(list);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackwardJump)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
