#pragma once
// The running movie's display objects: one append-only slab of slots, indexed by InstanceId,
// with the tree (parent ids, children by depth, button parts) kept inside the slots.
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "display/instance_id.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/sprite_definition.h"

namespace velmora {

// A sprite or button whose chain of ancestors is this long is created but never initialised:
// a sprite that places itself, or a cycle of sprites, would otherwise nest without end.
inline constexpr unsigned MAX_INSTANCE_NESTING = 64;

// Past this many live instances no new instance is created: a sprite that places itself twice
// on its first frame would otherwise double at every level of nesting. What exists keeps
// playing and removing. Real movies stay far below it.
inline constexpr uint64_t MAX_LIVE_INSTANCES = 100000;

// At most this many instances are created from one tick of the root to the next: a large
// self-nesting button placed again and again at one depth would otherwise cost a frame's time
// and more. A game screen creates far fewer at once.
inline constexpr uint64_t MAX_CREATIONS_PER_TICK = 5000;

// Ids are never reused, so the slab keeps a slot for every instance ever created; a vacant slot
// costs one pointer. Past this length no instance is created any more (128 MiB of slots).
inline constexpr uint64_t MAX_SLAB_SLOTS = uint64_t{1} << 24;

// What create_instance and place_at_depth return when a bound refuses the instance: an id past
// every slab, which every operation treats as naming no instance.
inline constexpr InstanceId REFUSED_INSTANCE = std::numeric_limits<InstanceId>::max();

// The triple last written through the property setters: percent, percent, degrees.
struct ScaleRotation {
  double xscale = 100;
  double yscale = 100;
  double rotation = 0;
  bool operator==(const ScaleRotation&) const = default;
};

struct SpriteInstance {
  std::map<int32_t, InstanceId> children;  // by depth (SWF depth - 16384), ascending
};

struct GraphicInstance {};

struct EditTextInstance {
  std::string current_text;
};

struct ButtonPart {
  uint8_t states = 0;  // the ButtonRecord's state bits
  InstanceId id = 0;
  bool operator==(const ButtonPart&) const = default;
};

struct ButtonInstance {
  std::vector<ButtonPart> parts;  // ascending record depth
};

using InstanceKind =
    std::variant<SpriteInstance, GraphicInstance, EditTextInstance, ButtonInstance>;

// An occupied slot.
struct Instance {
  std::optional<InstanceId> parent;  // absent only for the root
  std::optional<ScaleRotation> cached_scale_rotation;
  InstanceKind kind = GraphicInstance{};
  // Sprite: 1-based frame shown (0 = none entered yet). Button: 0 up, 1 over, 2 down.
  // Edit text: low byte 1 forces right alignment.
  uint16_t current_frame = 0;
  bool playing = true;
  std::string name;
  Matrix matrix = IDENTITY_MATRIX;
  ColorTransform color_transform = IDENTITY_COLOR_TRANSFORM;
  std::optional<uint16_t> character_id;  // absent only for the root
  int32_t depth = 0;                     // SWF depth - 16384
  uint16_t clip_depth = 0;               // raw SWF depth; 0 = not a mask
  uint16_t ratio = 0;
  bool visible = true;
  bool placed_by_timeline = false;
  bool script_transform = false;  // scripts own matrix and colour transform
  // Ancestors when created, counted no further than MAX_INSTANCE_NESTING: an instance never
  // changes parent, so the bound needs no walk up the tree.
  uint8_t nesting = 0;
};

// Empty once the instance is removed; stays empty for the rest of the run. Held by pointer so
// that a vacant slot gives its memory back.
using InstanceSlot = std::unique_ptr<Instance>;

struct FrameEvent {
  InstanceId instance = 0;
  uint16_t frame = 0;
  bool operator==(const FrameEvent&) const = default;
};

struct QueuedSound {
  InstanceId instance = 0;
  SoundStart start;  // an own copy, independent of the movie
  bool operator==(const QueuedSound&) const = default;
};

struct DisplayList {
  std::vector<InstanceSlot> slots;  // only grows
  std::deque<FrameEvent> script_queue;
  std::vector<QueuedSound> sound_queue;
  std::vector<InstanceId> created;  // sprites initialised since the script pump took the list
  std::vector<InstanceId> removed;  // sprites removed since the script pump took the list
  std::shared_ptr<const Movie> movie;
  InstanceId root = 0;
  uint32_t auto_name_counter = 0;
  uint64_t live_instances = 0;     // occupied slots
  uint64_t created_this_tick = 0;  // instances created since the root last advanced
  // The children of every timeline being advanced, innermost last: kept from tick to tick so
  // a warm tick allocates nothing.
  std::vector<InstanceId> tick_stack;
};

// The slot when it exists and is occupied, else null. The pointer dies with the next append to
// the slab: look the id up again after any call that can create instances.
Instance* occupied_slot(std::vector<InstanceSlot>& slots, InstanceId id);
const Instance* occupied_slot(const std::vector<InstanceSlot>& slots, InstanceId id);

// The sprite payload of an occupied sprite slot, else null (same lifetime rule).
SpriteInstance* sprite_payload(std::vector<InstanceSlot>& slots, InstanceId id);
const SpriteInstance* sprite_payload(const std::vector<InstanceSlot>& slots, InstanceId id);

// A list holding only the root, which enters frame 1 on the first tick, not here.
DisplayList new_display_list(std::shared_ptr<const Movie> movie);

// Appends one slot; the caller inserts it into the parent and initialises it. REFUSED_INSTANCE,
// and no slot, past MAX_LIVE_INSTANCES, MAX_CREATIONS_PER_TICK or MAX_SLAB_SLOTS.
InstanceId create_instance(DisplayList& list, InstanceId parent, int32_t depth,
                           uint16_t character_id, const std::string& name);

// Replaces the parent sprite's child at depth (with its subtree) by a new initialised instance;
// when create_instance refuses it, the depth is left empty and REFUSED_INSTANCE returned.
InstanceId place_at_depth(DisplayList& list, InstanceId parent, int32_t depth,
                          uint16_t character_id, const std::string& name);

// A sprite enters frame 1 (and is listed in created); a button builds its parts.
void init_placed_instance(DisplayList& list, InstanceId id);

// Removes the instance with its subtree; removed sprites are listed in pre-order.
void remove_instance(DisplayList& list, InstanceId id);

// The children in drawing order, as a fresh list the caller may outlive tree changes with.
std::vector<InstanceId> child_indices(const std::vector<InstanceSlot>& slots, InstanceId id);
// The same ids appended to out.
void append_child_indices(const std::vector<InstanceSlot>& slots, InstanceId id,
                          std::vector<InstanceId>& out);

// The definition an instance plays; the root plays the main timeline.
const SpriteDefinition* sprite_definition(const DisplayList& list, InstanceId id);

// The first occupied child in drawing order whose name matches byte for byte.
std::optional<InstanceId> find_child(const std::vector<InstanceSlot>& slots, InstanceId id,
                                     const std::string& name);

// How many ancestors the instance had when it was created, counting no further than
// MAX_INSTANCE_NESTING; 0 for a vacant id.
unsigned nesting_of(const std::vector<InstanceSlot>& slots, InstanceId id);

// Whether a sprite or button may enter frames and build parts: within the nesting bound. The
// live-instance bound stops only creations, so existing timelines never freeze.
bool may_initialise(const DisplayList& list, InstanceId id);

}  // namespace velmora
