/*
 * Drives sprite timelines through goto_frame and advance_frames and checks what they leave in the
 * display list and its queues. Forward moves apply every skipped frame's display tags, but queue
 * the moving sprite's script event and sounds for the target frame only. Backward moves rebuild
 * from frame 1, keeping children that still match and any placed by script. A tick advances a
 * sprite before its children, depth-first in pre-order. Creation is capped by nesting depth,
 * creations per tick, live instances and slab size, while timelines that already exist keep
 * playing.
 */
#include "display/timeline.h"

#include <gtest/gtest.h>

#include "display/display_list.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::button;
using test::button_record;
using test::empty_sprite;
using test::frame;
using test::modify;
using test::move_with;
using test::named;
using test::place;
using test::remove_at;
using test::share;
using test::sprite;
using test::translated;

constexpr uint16_t SHAPE = 1;
constexpr uint16_t OTHER_SHAPE = 2;
constexpr uint16_t RUNNER = 3;  // three empty frames: a child timeline that keeps running

// Copies the pending script events out and empties the queue, so each check sees only what arrived
// since the last call.
std::vector<FrameEvent> take_events(DisplayList& list) {
  std::vector<FrameEvent> events(list.script_queue.begin(), list.script_queue.end());
  list.script_queue.clear();
  return events;
}

// A vacant id fails the check and yields a default Instance rather than null.
const Instance& slot(const DisplayList& list, InstanceId id) {
  const Instance* s = occupied_slot(list.slots, id);
  EXPECT_NE(s, nullptr) << "slot " << id;
  static const Instance vacant;
  return s ? *s : vacant;
}

// Timeline children sit in the parent's map at file depth minus 16384, so file depth 3 is key
// -16381; script placements below use the same shift to reach those depths.
std::optional<InstanceId> child_at(const DisplayList& list, InstanceId id, uint16_t swf_depth) {
  const SpriteInstance* sprite = sprite_payload(list.slots, id);
  if (sprite == nullptr) return std::nullopt;
  auto it = sprite->children.find(int32_t{swf_depth} - 16384);
  if (it == sprite->children.end()) return std::nullopt;
  return it->second;
}

Movie base_movie() {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SHAPE, Shape{});
  add_character(movie, OTHER_SHAPE, Shape{});
  add_character(movie, RUNNER, empty_sprite(3));
  return movie;
}

// One envelope point gives each start owned data to compare and to clear.
SoundStart sound(uint16_t id) {
  SoundStart start;
  start.sound_id = id;
  start.info.envelope = {{10, 0.5f, 0.25f}};
  return start;
}

struct GotoCase {
  const char* what;
  size_t frames;
  uint16_t start;  // frame reached after creation
  uint16_t request;
  uint16_t expected;
  // Frame numbers of the events queued by the second goto.
  std::vector<uint16_t> queued;
};

TEST(Timeline, GotoClampsAndSkipsTheCurrentFrame) {
  const GotoCase cases[] = {
      {"current frame", 5, 3, 3, 3, {}},  {"zero acts as one", 5, 3, 0, 1, {1}},
      {"past the end", 5, 3, 99, 5, {5}}, {"one frame", 1, 1, 7, 1, {}},
      {"no frames", 0, 1, 2, 1, {}},
  };
  for (const GotoCase& c : cases) {
    Movie movie = base_movie();
    add_character(movie, 10, empty_sprite(c.frames));
    DisplayList list = new_display_list(share(std::move(movie)));
    const InstanceId id = place_at_depth(list, 0, 1, 10, "");
    goto_frame(list, id, c.start);
    take_events(list);
    // A clamped request that lands on the current frame, such as 7 on a one-frame sprite, is no
    // move and queues nothing; a frameless sprite also stays on 1.
    goto_frame(list, id, c.request);
    EXPECT_EQ(slot(list, id).current_frame, c.expected) << c.what;
    std::vector<uint16_t> queued;
    for (const FrameEvent& e : take_events(list)) queued.push_back(e.frame);
    EXPECT_EQ(queued, c.queued) << c.what;
  }
}

TEST(Timeline, FrameOneEventOnlyAtCreation) {
  Movie movie = base_movie();
  add_character(movie, 10, empty_sprite(1));
  add_character(movie, 11, empty_sprite(0));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId single = place_at_depth(list, 0, 1, 10, "");
  const InstanceId frameless = place_at_depth(list, 0, 2, 11, "");
  // Creation queues frame 1 for the one-frame sprite, while the frameless one sits on frame 1
  // without an event.
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{single, 1}}));
  EXPECT_EQ(slot(list, frameless).current_frame, 1);
  for (int tick = 0; tick < 3; ++tick) advance_frames(list, 0);
  // Only the root's frame 1 arrives: neither child ever advances.
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{0, 1}}));
  EXPECT_EQ(slot(list, single).current_frame, 1);
}

TEST(Timeline, ForwardJumpQueuesOnlyTheTargetFrame) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {
                                  frame(),
                                  frame({place(2, SHAPE)}),
                                  frame({place(3, RUNNER)}, {sound(50)}),
                                  frame(),
                                  frame({place(5, RUNNER), modify(2)}, {sound(51), sound(52)}),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  goto_frame(list, id, 2);
  take_events(list);
  list.sound_queue.clear();

  // Tags of frames 3 to 5 all run, so RUNNER appears at depths 3 and 5 and depth 2 is modified,
  // but frame 3's sound is never queued.
  goto_frame(list, id, 5);
  const auto on_three = child_at(list, id, 3);
  const auto on_five = child_at(list, id, 5);
  ASSERT_TRUE(on_three && on_five);
  // Frame 3's new runner comes first, then the target frame's own event, then the runner created
  // by frame 5's tags; each new sprite queues its frame 1 when created.
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{*on_three, 1}, {id, 5}, {*on_five, 1}}));
  ASSERT_EQ(list.sound_queue.size(), 2u);
  EXPECT_EQ(list.sound_queue[0], (QueuedSound{id, sound(51)}));
  EXPECT_EQ(list.sound_queue[1], (QueuedSound{id, sound(52)}));
  EXPECT_TRUE(slot(list, *on_three).placed_by_timeline);
  EXPECT_EQ(slot(list, id).current_frame, 5);
}

TEST(Timeline, ChildFromATagHasEnteredFrameOneWithTheTagsValues) {
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, SHAPE)})}));
  add_character(movie, 11,
                sprite(movie, {frame({named(translated(place(4, 10), 7, 8), "outer")})}));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 11, "");
  const auto child = child_at(list, id, 4);
  ASSERT_TRUE(child);
  EXPECT_EQ(slot(list, *child).name, "outer");
  // The tag's translation of (7, 8) was applied at creation.
  EXPECT_EQ(slot(list, *child).matrix.tx, 7);
  EXPECT_EQ(slot(list, *child).current_frame, 1);
  // The parent's frame 1 is queued before the child it creates.
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{id, 1}, {*child, 1}}));
  // Created with the tag's name, so only the outer sprite took an automatic number.
  EXPECT_EQ(list.auto_name_counter, 1u);
}

TEST(Timeline, LoopKeepsMatchingChildrenAndScriptPlacedOnes) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {
                                  frame({translated(place(1, RUNNER), 1, 1), place(2, SHAPE)}),
                                  frame({place(3, SHAPE), translated(modify(1), 9, 9)}),
                                  frame({place(2, OTHER_SHAPE)}),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  // Placed by script at file depth 6, which no tag of this sprite touches.
  const InstanceId scripted = place_at_depth(list, id, 6 - 16384, SHAPE, "mine");
  advance_frames(list, id);
  advance_frames(list, id);
  ASSERT_EQ(slot(list, id).current_frame, 3);
  const InstanceId runner = *child_at(list, id, 1);
  const InstanceId on_three = *child_at(list, id, 3);
  // On frame 3 the depth-2 SHAPE has been replaced by OTHER_SHAPE.
  const InstanceId replaced = *child_at(list, id, 2);
  // The runner entered frame 1 when created and advanced with each of the two ticks; frame 2's tag
  // moved it to x 9.
  EXPECT_EQ(slot(list, runner).current_frame, 3);
  EXPECT_EQ(slot(list, runner).matrix.tx, 9);
  take_events(list);
  list.removed.clear();

  advance_frames(list, id);  // wraps: a backward move that rebuilds frame 1
  EXPECT_EQ(slot(list, id).current_frame, 1);
  // The same character still stands at depth 1, so the runner survives the rebuild with its matrix
  // reset to frame 1's x 1.
  EXPECT_EQ(child_at(list, id, 1), runner);
  // The kept runner had its own timeline wrap as part of the same tick, not a reset.
  EXPECT_EQ(slot(list, runner).current_frame, 1);
  EXPECT_EQ(slot(list, runner).matrix.tx, 1);
  // Depth 3 is empty in frame 1, so its shape is removed.
  EXPECT_EQ(child_at(list, id, 3), std::nullopt);
  EXPECT_EQ(occupied_slot(list.slots, on_three), nullptr);
  const auto rebuilt = child_at(list, id, 2);
  ASSERT_TRUE(rebuilt);
  // Frame 1 wants SHAPE at depth 2 where OTHER_SHAPE stands, so a new instance with a higher id
  // replaces it.
  EXPECT_GT(*rebuilt, replaced);
  EXPECT_EQ(slot(list, *rebuilt).character_id, SHAPE);
  EXPECT_TRUE(slot(list, *rebuilt).placed_by_timeline);
  // The script-placed child outlives the rebuild.
  EXPECT_EQ(child_at(list, id, 6), scripted);
  // Only sprites queue events: the parent's new frame 1 and the runner's wrap.
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{id, 1}, {runner, 1}}));
}

TEST(Timeline, RunningChildKeepsItsFrameThroughARebuild) {
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, RUNNER)}), frame(), frame()}));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  const InstanceId runner = *child_at(list, id, 1);
  goto_frame(list, runner, 2);
  goto_frame(list, id, 3);
  // goto_frame moves only this sprite, so the runner kept by the backward rebuild is not reset to
  // frame 1.
  goto_frame(list, id, 1);
  EXPECT_EQ(child_at(list, id, 1), runner);
  EXPECT_EQ(slot(list, runner).current_frame, 2);
}

TEST(Timeline, ScriptTransformProtectsOnlyMatrixAndColor) {
  ColorTransform tint;
  tint.mult.r = 0.5f;
  PlaceTag change = translated(modify(1), 30, 40);
  change.color_transform = tint;
  change.ratio = 700;
  change.name = "renamed";
  change.clip_depth = 9;
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, SHAPE)}), frame(), frame({change})}));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  const InstanceId child = *child_at(list, id, 1);
  const Matrix owned{2, 0, 0, 2, 5, 6};
  // With script_transform set, the child owns its matrix and colour; the tag carries both, plus
  // ratio, name and clip depth.
  list.slots[child]->script_transform = true;
  list.slots[child]->matrix = owned;
  list.slots[child]->cached_scale_rotation = ScaleRotation{200, 200, 0};

  goto_frame(list, id, 3);
  const Instance& after_forward = slot(list, child);
  // Matrix, colour transform and the cached scale and rotation survive the tag; ratio, name and
  // clip depth still take the tag's values.
  EXPECT_EQ(after_forward.matrix, owned);
  EXPECT_EQ(after_forward.color_transform, IDENTITY_COLOR_TRANSFORM);
  EXPECT_TRUE(after_forward.cached_scale_rotation);
  EXPECT_EQ(after_forward.ratio, 700);
  EXPECT_EQ(after_forward.name, "renamed");
  EXPECT_EQ(after_forward.clip_depth, 9);

  // The rebuild replays every tag of the depth on the kept child.
  Movie longer = base_movie();
  add_character(longer, 10, sprite(longer, {frame({place(1, SHAPE)}), frame({change}), frame()}));
  DisplayList back = new_display_list(share(std::move(longer)));
  const InstanceId owner = place_at_depth(back, 0, 1, 10, "");
  const InstanceId kept = *child_at(back, owner, 1);
  goto_frame(back, owner, 3);
  back.slots[kept]->script_transform = true;
  back.slots[kept]->matrix = owned;
  back.slots[kept]->color_transform = IDENTITY_COLOR_TRANSFORM;
  back.slots[kept]->ratio = 0;
  back.slots[kept]->name = "script";
  back.slots[kept]->clip_depth = 0;
  // The replay restores ratio, name and clip depth over the values set here, but not matrix or
  // colour.
  goto_frame(back, owner, 2);
  EXPECT_EQ(child_at(back, owner, 1), kept);
  EXPECT_EQ(slot(back, kept).matrix, owned);
  EXPECT_EQ(slot(back, kept).color_transform, IDENTITY_COLOR_TRANSFORM);
  EXPECT_EQ(slot(back, kept).ratio, 700);
  EXPECT_EQ(slot(back, kept).name, "renamed");
  EXPECT_EQ(slot(back, kept).clip_depth, 9);
}

TEST(Timeline, TagMatrixClearsTheCachedTriple) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {frame({place(1, SHAPE)}), frame({translated(modify(1), 3, 4)})}));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  const InstanceId child = *child_at(list, id, 1);
  list.slots[child]->cached_scale_rotation = ScaleRotation{50, 50, 10};
  goto_frame(list, id, 2);
  // An ordinary child's tag matrix replaces the matrix and drops the cached scale and rotation.
  EXPECT_FALSE(slot(list, child).cached_scale_rotation);
  EXPECT_EQ(slot(list, child).matrix, (Matrix{1, 0, 0, 1, 3, 4}));
}

TEST(Timeline, MoveWithCharacterDiffersBetweenDirections) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {
                                  frame({place(2, SHAPE)}),
                                  frame({move_with(1, SHAPE), move_with(2, OTHER_SHAPE)}),
                                  frame({move_with(2, SHAPE)}),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  const InstanceId kept = *child_at(list, id, 2);

  // Forward: the move at an empty depth creates, the move at an occupied one keeps the id.
  goto_frame(list, id, 2);
  const auto created = child_at(list, id, 1);
  ASSERT_TRUE(created);
  EXPECT_EQ(child_at(list, id, 2), kept);
  // A move with another character swaps the character in place.
  EXPECT_EQ(slot(list, kept).character_id, OTHER_SHAPE);
  goto_frame(list, id, 3);
  EXPECT_EQ(child_at(list, id, 2), kept);
  EXPECT_EQ(slot(list, kept).character_id, SHAPE);

  // Backward: the empty-depth move is ignored, and another character means a new instance.
  goto_frame(list, id, 2);
  // Replaying frames 1 and 2 ignores the depth-1 move, so the instance made going forward is
  // removed.
  EXPECT_EQ(child_at(list, id, 1), std::nullopt);
  EXPECT_EQ(occupied_slot(list.slots, *created), nullptr);
  const auto rebuilt = child_at(list, id, 2);
  ASSERT_TRUE(rebuilt);
  // The replay ends depth 2 at OTHER_SHAPE while the kept instance shows SHAPE, so a fresh
  // instance takes its place.
  EXPECT_GT(*rebuilt, kept);
  EXPECT_EQ(slot(list, *rebuilt).character_id, OTHER_SHAPE);
  EXPECT_TRUE(slot(list, *rebuilt).placed_by_timeline);
}

TEST(Timeline, ScriptPlacedChildrenAgainstTimelineTags) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {
                                  frame(),
                                  frame({place(1, SHAPE)}),
                                  frame({remove_at(2)}),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  // Script children at the depths that frames 2 and 3 place at and remove from.
  const InstanceId at_one = place_at_depth(list, id, 1 - 16384, OTHER_SHAPE, "");
  const InstanceId at_two = place_at_depth(list, id, 2 - 16384, OTHER_SHAPE, "");

  goto_frame(list, id, 3);
  // Forward tags replace and remove whatever holds the depth.
  EXPECT_EQ(occupied_slot(list.slots, at_one), nullptr);
  EXPECT_EQ(occupied_slot(list.slots, at_two), nullptr);
  EXPECT_TRUE(child_at(list, id, 1));

  // Backward: a script-placed child is never removed and blocks the timeline's instance.
  remove_instance(list, *child_at(list, id, 1));
  const InstanceId script_one = place_at_depth(list, id, 1 - 16384, OTHER_SHAPE, "");
  goto_frame(list, id, 2);
  // Frame 2's SHAPE placement at depth 1 is blocked by the script child, which keeps OTHER_SHAPE.
  EXPECT_EQ(child_at(list, id, 1), script_one);
  EXPECT_EQ(slot(list, script_one).character_id, OTHER_SHAPE);
}

TEST(Timeline, RebuildNamesAtCreationForwardRenamesLater) {
  Movie movie = base_movie();
  add_character(movie, 10,
                sprite(movie, {
                                  frame({place(1, RUNNER)}),
                                  frame({named(modify(1), "hero")}),
                                  frame(),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");  // instance1
  goto_frame(list, id, 2);
  const InstanceId forward = *child_at(list, id, 1);
  EXPECT_EQ(slot(list, forward).name, "hero");
  EXPECT_EQ(list.auto_name_counter, 2u);  // the runner was unnamed when created

  goto_frame(list, id, 3);
  remove_instance(list, forward);
  // Replaying frames 1 and 2 creates the runner with frame 2's name already set, so no automatic
  // number is spent.
  goto_frame(list, id, 2);
  const auto rebuilt = child_at(list, id, 1);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(slot(list, *rebuilt).name, "hero");
  EXPECT_EQ(list.auto_name_counter, 2u);
}

TEST(Timeline, TickIsDepthFirstPreOrderIntoButtons) {
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, RUNNER)}), frame(), frame()}));
  add_character(movie, 11, button({button_record(RUNNER, 1, 0x1)}));
  // The root alternates between two frames. Its first frame places a sprite holding a runner, a
  // button whose up part is a runner, and a bare runner.
  movie.main_timeline =
      sprite(movie, {frame({place(1, 10), place(2, 11), place(3, RUNNER)}), frame()});
  DisplayList list = new_display_list(share(std::move(movie)));

  advance_frames(list, 0);
  const InstanceId a = *child_at(list, 0, 1);
  const InstanceId inner = *child_at(list, a, 1);
  const InstanceId btn = *child_at(list, 0, 2);
  const InstanceId part = std::get<ButtonInstance>(slot(list, btn).kind).parts.at(0).id;
  const InstanceId c = *child_at(list, 0, 3);
  // Children created this tick are already in frame 1 and are not advanced again.
  EXPECT_EQ(take_events(list),
            (std::vector<FrameEvent>{{0, 1}, {a, 1}, {inner, 1}, {part, 1}, {c, 1}}));
  // The button itself is not listed as created; its sprite part is.
  EXPECT_EQ(list.created, (std::vector<InstanceId>{a, inner, part, c}));

  advance_frames(list, 0);
  // Each tick advances the root first, then every sprite below it, depth-first in pre-order,
  // button parts included.
  EXPECT_EQ(take_events(list),
            (std::vector<FrameEvent>{{0, 2}, {a, 2}, {inner, 2}, {part, 2}, {c, 2}}));
  advance_frames(list, 0);
  // The root wraps to frame 1 and rebuilds it, keeping a because the same character still stands
  // at depth 1, while the three-frame children reach frame 3.
  EXPECT_EQ(take_events(list),
            (std::vector<FrameEvent>{{0, 1}, {a, 3}, {inner, 3}, {part, 3}, {c, 3}}));
  EXPECT_EQ(child_at(list, 0, 1), a);
}

TEST(Timeline, StoppedSpriteStillAdvancesItsChildren) {
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, RUNNER)}), frame(), frame()}));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  const InstanceId runner = *child_at(list, id, 1);
  list.slots[id]->playing = false;
  take_events(list);
  advance_frames(list, id);
  // A stopped sprite keeps its frame and queues nothing, but its children still tick.
  EXPECT_EQ(slot(list, id).current_frame, 1);
  EXPECT_EQ(slot(list, runner).current_frame, 2);
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{runner, 2}}));
}

TEST(Timeline, RootEntersItsFirstFrameEvenWhenStopped) {
  Movie movie = base_movie();
  movie.main_timeline = sprite(movie, {frame({place(1, SHAPE)}), frame()});
  DisplayList list = new_display_list(share(std::move(movie)));
  list.slots[0]->playing = false;
  advance_frames(list, 0);
  advance_frames(list, 0);
  // The first tick enters frame 1 and places its child even though playing is false; the second
  // leaves the root where it is.
  EXPECT_EQ(slot(list, 0).current_frame, 1);
  EXPECT_TRUE(child_at(list, 0, 1));
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{0, 1}}));
}

TEST(Timeline, QueuedSoundsOwnTheirCopies) {
  std::vector<SoundStart> starts = {sound(7)};
  Movie movie = base_movie();
  DisplayList list = new_display_list(share(std::move(movie)));
  // Adds one script event for frame 4 and one sound entry per start.
  queue_frame_events(list, 0, 4, starts);
  // Clearing the caller's envelope after queuing leaves the queued start equal to the original.
  starts[0].info.envelope.clear();
  ASSERT_EQ(list.sound_queue.size(), 1u);
  EXPECT_EQ(list.sound_queue[0].start, sound(7));
  EXPECT_EQ(take_events(list), (std::vector<FrameEvent>{{0, 4}}));
}

// Sprites and buttons that contain themselves nest until the bound, then stop.
TEST(Timeline, SelfContainingCharactersStopAtTheNestingBound) {
  struct Case {
    const char* what;
    uint16_t top;
  };
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, 10)}), frame()}));
  add_character(movie, 20, sprite(movie, {frame({place(1, 21)})}));
  add_character(movie, 21, sprite(movie, {frame({place(1, 20)}), frame()}));
  add_character(movie, 30, button({button_record(30, 1, 0x1)}));
  auto shared = share(std::move(movie));
  // Three forms of self-containment: a sprite placing itself, a two-sprite cycle, and a button
  // whose record shows itself.
  for (const Case& c : {Case{"self-placing sprite", 10}, Case{"sprite cycle", 20},
                        Case{"self-containing button", 30}}) {
    DisplayList list = new_display_list(shared);
    place_at_depth(list, 0, 1, c.top, "");
    // Root, then one instance per level: the one with 64 ancestors is never initialised.
    EXPECT_EQ(list.slots.size(), 1u + MAX_INSTANCE_NESTING) << c.what;
    for (int tick = 0; tick < 10; ++tick) advance_frames(list, 0);
    // Ticks create nothing more at the bound.
    EXPECT_EQ(list.slots.size(), 1u + MAX_INSTANCE_NESTING) << c.what;
    const InstanceId deepest = list.slots.size() - 1;
    // Each level was created inside the one before, so an id is its count of ancestors.
    for (InstanceId id = 0; id <= deepest; ++id) {
      EXPECT_EQ(nesting_of(list.slots, id), id) << c.what;
    }
    EXPECT_TRUE(child_indices(list.slots, deepest).empty()) << c.what;
    goto_frame(list, deepest, 2);
    // Frame 0: the deepest instance never entered a frame, and goto_frame does not start it.
    EXPECT_EQ(list.slots[deepest]->current_frame, 0) << c.what;
    // Removing id 1, the top of the chain, vacates every level below it.
    remove_instance(list, 1);
    EXPECT_EQ(occupied_slot(list.slots, deepest), nullptr) << c.what;
    // A vacated id reports nesting 0.
    EXPECT_EQ(nesting_of(list.slots, deepest), 0u) << c.what;
  }
}

// A sprite placing itself twice doubles at every level; the creation bounds stop it long
// before the nesting bound would (2^64 instances), and what exists keeps playing.
TEST(Timeline, DoublingSelfPlacementStopsAtTheLiveInstanceBound) {
  Movie movie = base_movie();
  add_character(movie, 10, sprite(movie, {frame({place(1, 10), place(2, 10)}), frame()}));
  DisplayList list = new_display_list(share(std::move(movie)));
  place_at_depth(list, 0, 1, 10, "");
  // The chain of placements stops once this tick's creation budget is spent.
  EXPECT_EQ(list.slots.size(), 1 + MAX_CREATIONS_PER_TICK);
  // Each wrap to frame 1 rebuilds the children refused before, until the live bound holds:
  // every other tick adds one budget.
  const uint64_t ticks = 2 * MAX_LIVE_INSTANCES / MAX_CREATIONS_PER_TICK;
  for (uint64_t tick = 0; tick < ticks; ++tick) {
    const size_t before = list.slots.size();
    advance_frames(list, 0);
    EXPECT_LE(list.slots.size() - before, MAX_CREATIONS_PER_TICK);
    EXPECT_LE(list.live_instances, MAX_LIVE_INSTANCES);
    // What the script pump would take, so the queues stay small.
    list.script_queue.clear();
    list.created.clear();
  }
  // After enough wraps the live count sits exactly at its bound.
  EXPECT_EQ(list.live_instances, MAX_LIVE_INSTANCES);
  const size_t full = list.slots.size();
  const uint16_t frame = slot(list, 1).current_frame;
  advance_frames(list, 0);
  // Instance 1 still moves between frames 1 and 2 while the list is full.
  EXPECT_EQ(slot(list, 1).current_frame, 3 - frame);
  EXPECT_EQ(list.slots.size(), full);
  remove_instance(list, 1);
  // Removing instance 1 takes all its descendants, leaving only the root live.
  EXPECT_EQ(list.live_instances, 1u);
}

constexpr uint16_t SELF_BUTTON = 40;  // a button whose two records show the button itself

// Builds a movie whose root timeline is the given frames, with SELF_BUTTON defined for them to
// place.
Movie self_showing_button_movie(std::vector<test::FrameSpec> root_frames) {
  Movie movie = base_movie();
  add_character(movie, SELF_BUTTON,
                button({button_record(SELF_BUTTON, 1, 0x1), button_record(SELF_BUTTON, 2, 0x1)}));
  movie.main_timeline = sprite(movie, std::move(root_frames));
  return movie;
}

// The button fills the list up to a bound on its first frame; the root still moves on and
// removes it on the next.
TEST(Timeline, ASelfShowingButtonNeverFreezesTheRoot) {
  DisplayList list = new_display_list(share(self_showing_button_movie(
      {frame({place(1, SELF_BUTTON)}), frame({remove_at(1)}), frame({place(2, SHAPE)})})));
  advance_frames(list, 0);
  EXPECT_EQ(slot(list, 0).current_frame, 1);
  ASSERT_TRUE(child_at(list, 0, 1));
  // The button's nested parts fill this tick's creation budget.
  EXPECT_EQ(list.slots.size(), 1 + MAX_CREATIONS_PER_TICK);
  advance_frames(list, 0);
  EXPECT_EQ(slot(list, 0).current_frame, 2);
  // Removal still runs on the tick after one that hit the budget.
  EXPECT_FALSE(child_at(list, 0, 1));
  EXPECT_EQ(list.live_instances, 1u);
  advance_frames(list, 0);
  EXPECT_EQ(slot(list, 0).current_frame, 3);
  EXPECT_TRUE(child_at(list, 0, 2));
}

// Twenty placements of the button at one depth in each of two frames: each tick creates at most
// its budget, the live count stays under its bound, and the root keeps alternating.
TEST(Timeline, PlacingTheSelfShowingButtonEveryFrameStaysBounded) {
  // Twenty identical placements at depth 1, so each one replaces the last.
  const test::FrameSpec places = frame(std::vector<DisplayTag>(20, place(1, SELF_BUTTON)));
  DisplayList list = new_display_list(share(self_showing_button_movie({places, places})));
  for (int tick = 0; tick < 6; ++tick) {
    const size_t before = list.slots.size();
    advance_frames(list, 0);
    EXPECT_LE(list.slots.size() - before, MAX_CREATIONS_PER_TICK) << tick;
    EXPECT_LE(list.live_instances, MAX_LIVE_INSTANCES) << tick;
    // Frame 1 on even ticks and 2 on odd ones, as the two-frame root loops.
    EXPECT_EQ(slot(list, 0).current_frame, tick % 2 + 1) << tick;
  }
}

// Ids are never reused, so the slab only grows; once it is full nothing new is created, and
// the timelines that exist go on playing and removing.
TEST(Timeline, AFullSlabRefusesCreationsButKeepsPlaying) {
  DisplayList list = new_display_list(share(self_showing_button_movie(
      {frame({place(1, SELF_BUTTON)}), frame({remove_at(1)}), frame({place(2, SHAPE)})})));
  list.slots.reserve(MAX_SLAB_SLOTS);
  list.slots.resize(MAX_SLAB_SLOTS - 10);  // vacant slots of instances created and removed
  advance_frames(list, 0);
  // The first tick's button fills the last 10 slots, yet the button at depth 1 exists.
  EXPECT_EQ(list.slots.size(), MAX_SLAB_SLOTS);
  ASSERT_TRUE(child_at(list, 0, 1));
  advance_frames(list, 0);
  EXPECT_EQ(slot(list, 0).current_frame, 2);
  EXPECT_EQ(list.live_instances, 1u);
  advance_frames(list, 0);
  EXPECT_EQ(slot(list, 0).current_frame, 3);
  // Frame 3's shape finds no free slot, so depth 2 stays empty while the root still reaches frame
  // 3.
  EXPECT_FALSE(child_at(list, 0, 2));
  EXPECT_EQ(list.slots.size(), MAX_SLAB_SLOTS);
  EXPECT_EQ(place_at_depth(list, 0, 5, SHAPE, ""), REFUSED_INSTANCE);
}

// Button parts are checked one by one: a refusal part-way keeps the parts made so far.
TEST(Timeline, ButtonPartsStopAtTheBoundPartByPart) {
  Movie movie = base_movie();
  add_character(movie, 50,
                button({button_record(SHAPE, 1, 0x1), button_record(SHAPE, 2, 0x1),
                        button_record(SHAPE, 3, 0x1), button_record(SHAPE, 4, 0x1)}));
  DisplayList list = new_display_list(share(std::move(movie)));
  // Three creations are left: one for the button and two for its first parts.
  list.created_this_tick = MAX_CREATIONS_PER_TICK - 3;
  const InstanceId id = place_at_depth(list, 0, 1, 50, "");
  ASSERT_NE(occupied_slot(list.slots, id), nullptr);
  // Records 3 and 4 got no part; the two parts made have consecutive ids after the button.
  EXPECT_EQ(child_indices(list.slots, id), (std::vector<InstanceId>{id + 1, id + 2}));
  EXPECT_EQ(list.slots.size(), 4u);
  // The next placement is refused whole and leaves its depth empty.
  EXPECT_EQ(place_at_depth(list, 0, 2, SHAPE, ""), REFUSED_INSTANCE);
  // Key 2, the depth just asked for, was never linked.
  EXPECT_EQ(sprite_payload(list.slots, 0)->children.count(2), 0u);
  // The root's next tick brings a new budget.
  advance_frames(list, 0);
  // Id 4: the root, the button and two parts took 0 to 3, and the refused placement used none.
  EXPECT_EQ(place_at_depth(list, 0, 2, SHAPE, ""), 4u);
}

}  // namespace
}  // namespace velmora
