/*
 * Moves sprite instances between frames and drives the per-tick advance. goto_frame picks a
 * direction. Forward replays each frame's place tags from the current frame to the target.
 * Backward rebuilds the wanted frame's depth map from frame 1 and reconciles it with the existing
 * children, keeping the ones that still match. advance_frames ticks an instance and then its
 * pre-tick children depth first, stacking each call's child list on the list's shared tick_stack.
 * Either direction queues the target frame's event and sound starts for the script pump.
 */
#include "display/timeline.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

namespace {

int32_t list_depth(uint16_t swf_depth) {
  // Example: SWF depth 1 gives -16383 and 16384 gives 0.
  return int32_t{swf_depth} - 16384;
}

void apply_place_properties(DisplayList& list, InstanceId id, const PlaceRecord& tag) {
  Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr) return;
  const Movie& movie = *list.movie;
  // Matrix and colour come from the tag only until scripts take them over; ratio, name and clip
  // depth always follow the tag.
  if (!slot->script_transform) {
    if (const Matrix* matrix = place_matrix(movie, tag)) {
      slot->matrix = *matrix;
      // A new matrix drops the cached triple, so scale_rotation_of derives it from the matrix
      // again.
      slot->cached_scale_rotation.reset();
    }
    if (const ColorTransform* cxform = place_color_transform(movie, tag)) {
      slot->color_transform = *cxform;
    }
  }
  if (tag.flags & PLACE_HAS_RATIO) slot->ratio = tag.ratio;
  if (const std::pmr::string* name = place_name(movie, tag)) slot->name = *name;
  if (const auto clip_depth = place_clip_depth(movie, tag)) slot->clip_depth = *clip_depth;
}

// The occupied child of the sprite at depth, if any.
std::optional<InstanceId> child_at(const DisplayList& list, InstanceId sprite_id, int32_t depth) {
  const SpriteInstance* sprite = sprite_payload(list.slots, sprite_id);
  if (sprite == nullptr) return std::nullopt;
  auto it = sprite->children.find(depth);
  // A map entry can name a removed slot; that depth counts as empty.
  if (it == sprite->children.end() || occupied_slot(list.slots, it->second) == nullptr) {
    return std::nullopt;
  }
  return it->second;
}

void create_from_tag(DisplayList& list, InstanceId sprite_id, int32_t depth,
                     const PlaceRecord& tag) {
  const std::pmr::string* name = place_name(*list.movie, tag);
  const InstanceId child = create_instance(list, sprite_id, depth, tag.character_id,
                                           name ? std::string(*name) : std::string());
  // A refused creation leaves the depth empty and the tag is dropped.
  if (child == REFUSED_INSTANCE) return;
  // Looked up again rather than held across the call: create_instance may have grown the slab.
  if (SpriteInstance* sprite = sprite_payload(list.slots, sprite_id)) {
    sprite->children[depth] = child;
  }
  // The new instance runs into its own first frame before the tag's properties land on it.
  init_placed_instance(list, child);
  if (Instance* slot = occupied_slot(list.slots, child)) slot->placed_by_timeline = true;
  apply_place_properties(list, child, tag);
}

void apply_tag_forward(DisplayList& list, InstanceId sprite_id, const PlaceRecord& place) {
  if (place.flags & PLACE_REMOVE) {
    if (auto child = child_at(list, sprite_id, list_depth(place.depth))) {
      remove_instance(list, *child);
    }
    return;
  }
  // Three cases: an empty depth is filled only when the tag names a character; a character without
  // the move flag replaces the occupant; otherwise the occupant is changed in place.
  const bool has_character = (place.flags & PLACE_HAS_CHARACTER) != 0;
  const int32_t depth = list_depth(place.depth);
  const std::optional<InstanceId> child = child_at(list, sprite_id, depth);
  if (!child) {
    if (has_character) create_from_tag(list, sprite_id, depth, place);
    return;
  }
  if (has_character && !(place.flags & PLACE_MOVE)) {
    remove_instance(list, *child);
    create_from_tag(list, sprite_id, depth, place);
    return;
  }
  // Only the character id changes; the instance keeps its kind, children and frame.
  if (has_character) list.slots[*child]->character_id = place.character_id;
  apply_place_properties(list, *child, place);
}

void go_forward(DisplayList& list, InstanceId id, const SpriteDefinition* definition,
                uint32_t current, uint32_t target) {
  // Frames are 1-based, and frame k reads frames[k - 1]. Example: from 0, where nothing has been
  // entered, to 3, frames 1, 2 and 3 are applied in turn. Frames past the definition are skipped.
  for (uint32_t k = current + 1; k <= target; ++k) {
    if (definition == nullptr || k - 1 >= definition->frames.size()) continue;
    const FrameRecord& record = definition->frames[k - 1];
    // Only the target frame queues its event and sounds, and it does so before that frame's tags
    // are applied.
    if (k == target) {
      queue_frame_events(list, id, static_cast<uint16_t>(k), frame_sounds(*definition, record));
    }
    for (const PlaceRecord& tag : frame_tags(*definition, record)) {
      apply_tag_forward(list, id, tag);
    }
  }
}

// What the rebuild from frame 1 finds at one depth: the character and the tags that shaped it.
struct RebuildEntry {
  uint16_t character_id = 0;
  std::vector<const PlaceRecord*> tags;
};

void go_backward(DisplayList& list, InstanceId id, const SpriteDefinition* definition,
                 uint32_t target) {
  // Replays frames 1 to target into a depth map without touching instances. A remove clears the
  // depth, and a character without move starts a fresh entry. A modify joins the existing entry,
  // or is dropped when the depth is empty.
  std::map<int32_t, RebuildEntry> entries;
  // A null definition replays nothing; a target past the end replays every frame.
  const size_t available = definition ? std::min<size_t>(target, definition->frames.size()) : 0;
  for (size_t k = 0; k < available; ++k) {
    for (const PlaceRecord& place : frame_tags(*definition, definition->frames[k])) {
      const int32_t depth = list_depth(place.depth);
      if (place.flags & PLACE_REMOVE) {
        entries.erase(depth);
        continue;
      }
      const bool has_character = (place.flags & PLACE_HAS_CHARACTER) != 0;
      if (has_character && !(place.flags & PLACE_MOVE)) {
        entries[depth] = RebuildEntry{place.character_id, {&place}};
        continue;
      }
      auto it = entries.find(depth);
      if (it == entries.end()) continue;
      if (has_character) it->second.character_id = place.character_id;
      it->second.tags.push_back(&place);
    }
  }

  // Target is at least 1 here, so target - 1 cannot wrap.
  if (definition != nullptr && target - 1 < definition->frames.size()) {
    queue_frame_events(list, id, static_cast<uint16_t>(target),
                       frame_sounds(*definition, definition->frames[target - 1]));
  }

  // Timeline children that the wanted frame does not hold, or holds with another character.
  std::vector<std::pair<int32_t, InstanceId>> children;
  // Copied first because remove_instance changes the children map during the loop below.
  if (const SpriteInstance* sprite = sprite_payload(list.slots, id)) {
    children.assign(sprite->children.begin(), sprite->children.end());
  }
  for (const auto& [depth, child] : children) {
    const Instance* slot = occupied_slot(list.slots, child);
    // Script-placed children are never removed by a backward jump.
    if (slot == nullptr || !slot->placed_by_timeline) continue;
    auto it = entries.find(depth);
    // A child whose depth survives with the same character is kept, so its own state, such as its
    // frame, is not reset.
    if (it == entries.end() || slot->character_id != it->second.character_id) {
      remove_instance(list, child);
    }
  }

  for (const auto& [depth, entry] : entries) {
    // Checked again on each pass, after every placement.
    if (sprite_payload(list.slots, id) == nullptr) break;
    InstanceId target_child = 0;
    if (auto child = child_at(list, id, depth)) {
      // A script-placed child keeps its depth: the timeline creates nothing there.
      if (!list.slots[*child]->placed_by_timeline) continue;
      target_child = *child;
    } else {
      std::string name;
      // The last name among the entry's tags wins, as a forward replay would leave it.
      for (const PlaceRecord* tag : entry.tags) {
        if (const std::pmr::string* tag_name = place_name(*list.movie, *tag)) name = *tag_name;
      }
      // When creation is refused, the slot lookup fails and the entry's tags are skipped.
      target_child = place_at_depth(list, id, depth, entry.character_id, name);
      Instance* slot = occupied_slot(list.slots, target_child);
      if (slot == nullptr) continue;
      slot->placed_by_timeline = true;
    }
    // Re-applies every collected tag in order, so a kept child ends with the wanted frame's
    // matrix, colour, ratio and name.
    for (const PlaceRecord* tag : entry.tags) {
      apply_place_properties(list, target_child, *tag);
    }
  }
}

}  // namespace

size_t frame_count(const DisplayList& list, InstanceId id) {
  const SpriteDefinition* definition = sprite_definition(list, id);
  // No definition, or one with no frames, reports 1.
  return definition ? std::max<size_t>(1, definition->frames.size()) : 1;
}

void goto_frame(DisplayList& list, InstanceId id, uint16_t frame) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr || !std::holds_alternative<SpriteInstance>(slot->kind)) return;
  // Past the nesting bound a sprite never enters a frame, so it never places children.
  if (!may_initialise(list, id)) return;
  const uint32_t current = slot->current_frame;
  const SpriteDefinition* definition = sprite_definition(list, id);
  const size_t count = frame_count(list, id);
  // Example: with 5 frames, frame 0 goes to 1 and frame 9 goes to 5.
  const uint32_t target = frame == 0 ? 1u : static_cast<uint32_t>(std::min<size_t>(frame, count));
  // Jumping to the current frame does nothing and queues no event.
  if (target == current) return;
  if (current < target) {
    go_forward(list, id, definition, current, target);
  } else {
    go_backward(list, id, definition, target);
  }
  // Looked up again: applying tags may have grown the slab.
  Instance* after = occupied_slot(list.slots, id);
  if (after != nullptr && std::holds_alternative<SpriteInstance>(after->kind)) {
    after->current_frame = static_cast<uint16_t>(target);
  }
}

void advance_frames(DisplayList& list, InstanceId id) {
  // The per-tick creation budget resets only when the root begins its tick.
  if (id == list.root) list.created_this_tick = 0;
  // The children before the tick, read by index: the children's own ticks push theirs.
  const size_t first = list.tick_stack.size();
  append_child_indices(list.slots, id, list.tick_stack);
  // Counted before the instance changes frame, so children it creates now first tick next time.
  // The indices stay valid because nested calls only push above first and cut back to their own
  // start.
  const size_t count = list.tick_stack.size() - first;
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot != nullptr && std::holds_alternative<SpriteInstance>(slot->kind)) {
    const uint32_t current = slot->current_frame;
    // A sprite that has entered no frame enters frame 1 even when it is not playing.
    if (current == 0) {
      goto_frame(list, id, 1);
    } else if (slot->playing) {
      const size_t count = frame_count(list, id);
      if (count >= 2) {
        // Wraps to 1 after the last frame, or at the top of the 16-bit range; a one-frame sprite
        // never advances and queues nothing.
        const bool wraps = current >= count || current >= std::numeric_limits<uint16_t>::max();
        goto_frame(list, id, wraps ? 1 : static_cast<uint16_t>(current + 1));
      }
    }
  }
  for (size_t k = 0; k < count; ++k) {
    const InstanceId child = list.tick_stack[first + k];
    // Children removed by earlier ticks in this loop are skipped.
    if (occupied_slot(list.slots, child) != nullptr) advance_frames(list, child);
  }
  // Pops this call's children, so the stack returns to its length at entry.
  list.tick_stack.resize(first);
}

void queue_frame_events(DisplayList& list, InstanceId id, uint16_t frame,
                        std::span<const SoundStart> sound_starts) {
  // The frame event first, then one entry per sound start, each copied into the list's queues.
  list.script_queue.push_back({id, frame});
  for (const SoundStart& start : sound_starts) list.sound_queue.push_back({id, start});
}

}  // namespace velmora
