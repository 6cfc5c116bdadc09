/*
 * Covers building and tearing down the display list. A fresh list holds only the root sprite,
 * bound to the main timeline. place_at_depth picks an instance kind from the character dictionary,
 * names unnamed sprites, enters their first frame and replaces whatever held the depth.
 * create_instance makes a detached, uninitialised instance, and buttons expand into parts.
 * remove_instance vacates whole subtrees without shrinking the slab or reusing ids, and find_child
 * resolves names among a parent's children.
 */
#include "display/display_list.h"

#include <gtest/gtest.h>

#include "display/timeline.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::button;
using test::button_record;
using test::empty_sprite;
using test::frame;
using test::place;
using test::share;
using test::sprite;

constexpr uint16_t SHAPE = 1;
constexpr uint16_t SPRITE = 2;    // one empty frame
constexpr uint16_t NESTED = 3;    // places SPRITE at depth 1 on frame 1
constexpr uint16_t BUTTON = 4;    // a sprite part and a shape part
constexpr uint16_t HIT_ONLY = 5;  // only hit-test records
constexpr uint16_t EDIT = 6;
constexpr uint16_t TWO_LEVELS = 7;  // places NESTED at depth 1, SPRITE at depth 2
constexpr uint16_t MISSING = 999;

// Builds one character of each kind used below; the sprite characters place SPRITE and NESTED,
// which are added before them.
std::shared_ptr<const Movie> slab_movie() {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SHAPE, Shape{});
  add_character(movie, SPRITE, empty_sprite(1));
  add_character(movie, NESTED, sprite(movie, {frame({place(1, SPRITE)})}));
  add_character(movie, BUTTON,
                button({button_record(SHAPE, 5, 0x1), button_record(SPRITE, 2, 0x2)}));
  add_character(movie, HIT_ONLY, button({button_record(SHAPE, 1, 0x8)}));
  EditText text;
  text.initial_text = "hello";
  add_character(movie, EDIT, text);
  add_character(movie, TWO_LEVELS, sprite(movie, {frame({place(1, NESTED), place(2, SPRITE)})}));
  return share(std::move(movie));
}

// A vacant id fails the check and yields a default Instance, so later field checks read defaults
// instead of dereferencing null.
const Instance& slot(const DisplayList& list, InstanceId id) {
  const Instance* s = occupied_slot(list.slots, id);
  EXPECT_NE(s, nullptr) << "slot " << id;
  static const Instance vacant;
  return s ? *s : vacant;
}

TEST(DisplayList, FreshListHoldsOnlyTheRoot) {
  auto movie = slab_movie();
  DisplayList list = new_display_list(movie);
  ASSERT_EQ(list.slots.size(), 1u);
  const Instance& root = slot(list, list.root);
  EXPECT_EQ(list.root, 0u);
  // Frame 0 means the root has not entered any frame yet.
  EXPECT_EQ(root.current_frame, 0);
  EXPECT_FALSE(root.parent);
  EXPECT_FALSE(root.character_id);
  EXPECT_TRUE(root.playing);
  EXPECT_TRUE(root.name.empty());
  EXPECT_TRUE(std::holds_alternative<SpriteInstance>(root.kind));
  EXPECT_TRUE(child_indices(list.slots, 0).empty());
  EXPECT_EQ(sprite_definition(list, 0), &movie->main_timeline);
  EXPECT_TRUE(list.script_queue.empty());
  EXPECT_TRUE(list.created.empty());
}

TEST(DisplayList, KindsFollowTheDictionary) {
  auto movie = slab_movie();
  DisplayList list = new_display_list(movie);
  const InstanceId shape = place_at_depth(list, 0, 1, SHAPE, "");
  const InstanceId sprite_id = place_at_depth(list, 0, 2, SPRITE, "");
  const InstanceId text = place_at_depth(list, 0, 3, EDIT, "");
  const InstanceId missing = place_at_depth(list, 0, 4, MISSING, "");
  const InstanceId hit_only = place_at_depth(list, 0, 5, HIT_ONLY, "");

  EXPECT_TRUE(std::holds_alternative<GraphicInstance>(slot(list, shape).kind));
  EXPECT_TRUE(std::holds_alternative<SpriteInstance>(slot(list, sprite_id).kind));
  // An id with no character behind it still gets an instance, of the graphic kind.
  EXPECT_TRUE(std::holds_alternative<GraphicInstance>(slot(list, missing).kind));
  ASSERT_TRUE(std::holds_alternative<EditTextInstance>(slot(list, text).kind));
  EXPECT_EQ(std::get<EditTextInstance>(slot(list, text).kind).current_text, "hello");
  // A button of hit-test records only has no parts.
  ASSERT_TRUE(std::holds_alternative<ButtonInstance>(slot(list, hit_only).kind));
  EXPECT_TRUE(std::get<ButtonInstance>(slot(list, hit_only).kind).parts.empty());

  EXPECT_EQ(sprite_definition(list, sprite_id), find_character<Sprite>(*movie, SPRITE));
  EXPECT_EQ(sprite_definition(list, shape), nullptr);
  EXPECT_EQ(sprite_definition(list, hit_only), nullptr);
  EXPECT_EQ(sprite_definition(list, missing), nullptr);
  EXPECT_EQ(sprite_definition(list, 12345), nullptr);
  // Placing a sprite enters its first frame at once.
  EXPECT_EQ(slot(list, sprite_id).current_frame, 1);
  EXPECT_EQ(slot(list, sprite_id).depth, 2);
  EXPECT_EQ(slot(list, sprite_id).parent, InstanceId{0});
}

TEST(DisplayList, AutomaticNamesCountOnlyUnnamedSprites) {
  DisplayList list = new_display_list(slab_movie());
  const InstanceId shape = place_at_depth(list, 0, 1, SHAPE, "");
  const InstanceId first = place_at_depth(list, 0, 2, SPRITE, "");
  const InstanceId given = place_at_depth(list, 0, 3, SPRITE, "given");
  const InstanceId btn = place_at_depth(list, 0, 4, BUTTON, "");
  const InstanceId last = place_at_depth(list, 0, 5, SPRITE, "");

  EXPECT_EQ(slot(list, shape).name, "");
  EXPECT_EQ(slot(list, first).name, "instance1");
  EXPECT_EQ(slot(list, given).name, "given");
  // Buttons and shapes take no automatic name, and an explicit name consumes no number.
  EXPECT_EQ(slot(list, btn).name, "");
  // The button's sprite part took the second number.
  const auto& parts = std::get<ButtonInstance>(slot(list, btn).kind).parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(slot(list, parts[0].id).name, "instance2");
  EXPECT_EQ(slot(list, last).name, "instance3");
  // Three numbers were handed out: to first, to the button's sprite part, and to last.
  EXPECT_EQ(list.auto_name_counter, 3u);
}

TEST(DisplayList, CreateIsInvisibleAndPlaceReplacesTheSubtreeFirst) {
  DisplayList list = new_display_list(slab_movie());
  // create_instance builds a slot that is neither linked into the parent's children nor reported
  // in created.
  const InstanceId loose = create_instance(list, 0, 7, SPRITE, "");
  EXPECT_TRUE(child_indices(list.slots, 0).empty());
  EXPECT_EQ(slot(list, loose).current_frame, 0);  // not initialised either
  EXPECT_TRUE(list.created.empty());

  const InstanceId old_outer = place_at_depth(list, 0, 7, NESTED, "");
  const std::vector<InstanceId> old_inner = child_indices(list.slots, old_outer);
  ASSERT_EQ(old_inner.size(), 1u);
  EXPECT_EQ(child_indices(list.slots, 0), std::vector<InstanceId>{old_outer});
  // Cleared so the next check sees only what the replacing placement adds.
  list.created.clear();

  const InstanceId fresh = place_at_depth(list, 0, 7, SPRITE, "");
  // The old occupant of depth 7 and its child are removed, parent before child. The detached loose
  // sprite is not listed, because the root's depth map never named it.
  EXPECT_EQ(list.removed, (std::vector<InstanceId>{old_outer, old_inner[0]}));
  EXPECT_EQ(list.created, std::vector<InstanceId>{fresh});
  // Ids are never reused, so the replacement's id is above every earlier one.
  EXPECT_GT(fresh, old_inner[0]);
  EXPECT_EQ(occupied_slot(list.slots, old_outer), nullptr);
  EXPECT_EQ(occupied_slot(list.slots, old_inner[0]), nullptr);
  EXPECT_EQ(child_indices(list.slots, 0), std::vector<InstanceId>{fresh});
}

// Parts are ordered by record depth, with ties kept in file order. A record shown only in the
// hit-test state (0x8) makes no part, and part ids are handed out in the sorted order.
TEST(DisplayList, ButtonPartsFollowRecordDepthStably) {
  Movie movie;
  add_character(movie, SHAPE, Shape{});
  add_character(movie, SPRITE, empty_sprite(1));
  const Matrix moved{2, 0, 0, 2, 10, 20};
  add_character(movie, BUTTON,
                button({
                    button_record(SHAPE, 9, 0x1),         // deepest
                    button_record(SHAPE, 3, 0x2, moved),  // equal depth, first in file
                    button_record(SHAPE, 1, 0x8),         // hit test only: no part
                    button_record(SPRITE, 3, 0x4 | 0x8),  // equal depth, second in file
                }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId btn = place_at_depth(list, 0, 1, BUTTON, "");
  const auto parts = std::get<ButtonInstance>(slot(list, btn).kind).parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].states, 0x2);
  EXPECT_EQ(parts[1].states, 0x4 | 0x8);
  EXPECT_EQ(parts[2].states, 0x1);
  EXPECT_LT(parts[0].id, parts[1].id);
  EXPECT_LT(parts[1].id, parts[2].id);
  EXPECT_EQ(slot(list, parts[0].id).matrix, moved);
  // A part's depth is its record depth shifted by -16384.
  EXPECT_EQ(slot(list, parts[0].id).depth, 3 - 16384);
  EXPECT_EQ(slot(list, parts[1].id).parent, btn);
  // The sprite part entered its first frame when the button was built.
  EXPECT_EQ(slot(list, parts[1].id).current_frame, 1);
  // Only the sprite part counts as created; shape parts do not.
  EXPECT_EQ(list.created, std::vector<InstanceId>{parts[1].id});
  EXPECT_EQ(child_indices(list.slots, btn),
            (std::vector<InstanceId>{parts[0].id, parts[1].id, parts[2].id}));
}

TEST(DisplayList, RemovalListsSpritesInPreOrderAndNeverReusesIds) {
  DisplayList list = new_display_list(slab_movie());
  const InstanceId outer = place_at_depth(list, 0, 1, TWO_LEVELS, "");
  const InstanceId shape = place_at_depth(list, outer, 5, SHAPE, "");
  const auto kids = child_indices(list.slots, outer);
  ASSERT_EQ(kids.size(), 3u);  // NESTED at 1, SPRITE at 2, the shape at 5
  const auto grandchildren = child_indices(list.slots, kids[0]);
  ASSERT_EQ(grandchildren.size(), 1u);
  const size_t slab_size = list.slots.size();

  remove_instance(list, outer);
  // Only sprite instances are listed, each parent before its children: outer, its NESTED child,
  // that child's SPRITE, then the SPRITE at depth 2. The shape at depth 5 is vacated but not
  // listed.
  EXPECT_EQ(list.removed, (std::vector<InstanceId>{outer, kids[0], grandchildren[0], kids[1]}));
  EXPECT_EQ(occupied_slot(list.slots, shape), nullptr);
  EXPECT_TRUE(child_indices(list.slots, 0).empty());
  // Removal vacates slots in place, so the slab keeps its size.
  EXPECT_EQ(list.slots.size(), slab_size);

  remove_instance(list, outer);
  remove_instance(list, 4242);
  // Removing a vacated or unknown id adds nothing.
  EXPECT_EQ(list.removed.size(), 4u);
  const InstanceId next = place_at_depth(list, 0, 1, SHAPE, "");
  // The next id is the slab size, not one of the vacated slots.
  EXPECT_EQ(next, slab_size);
  EXPECT_EQ(occupied_slot(list.slots, outer), nullptr);
}

TEST(DisplayList, RemovalLeavesAForeignMapEntryAlone) {
  DisplayList list = new_display_list(slab_movie());
  const InstanceId placed = place_at_depth(list, 0, 1, SHAPE, "");
  // Claims the same parent and depth, but the map names the placed instance.
  const InstanceId stray = create_instance(list, 0, 1, SHAPE, "");
  // stray is not the depth's entry, so removing it must leave placed linked under the root.
  remove_instance(list, stray);
  EXPECT_EQ(child_indices(list.slots, 0), std::vector<InstanceId>{placed});
}

TEST(DisplayList, FindChildTakesTheSmallestDepth) {
  DisplayList list = new_display_list(slab_movie());
  place_at_depth(list, 0, 5, SHAPE, "twin");
  const InstanceId front = place_at_depth(list, 0, -3, SPRITE, "twin");
  place_at_depth(list, 0, 9, SPRITE, "Twin");
  // Of the two exact matches, depth -3 wins over depth 5; matching is case-sensitive, so Twin at
  // depth 9 is not a candidate.
  EXPECT_EQ(find_child(list.slots, 0, "twin"), front);
  // A prefix does not match, and an unknown parent yields nothing.
  EXPECT_EQ(find_child(list.slots, 0, "twi"), std::nullopt);
  EXPECT_EQ(find_child(list.slots, 77, "twin"), std::nullopt);
}

}  // namespace
}  // namespace velmora
