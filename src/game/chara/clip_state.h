#pragma once
// The per-instance record of a field character: its constants, where it stands on the field,
// its collision window and which of its one-shot reactions have fired. Numbers stay NaN until
// something sets them, so arithmetic on an unset one gives NaN and the setters skip it.
#include <limits>
#include <optional>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

struct ClipState {
  static constexpr double UNSET = std::numeric_limits<double>::quiet_NaN();

  std::optional<InstanceId> flyer;      // the flyer's picture, "garro_mc" inside the flyer
  std::optional<InstanceId> indicator;  // the character's marker in contact_mc
  double number = UNSET;      // kesra 1, tamsi 2, vorn 3, lisk 4, dova 5, odrell 6, bruhn 7
  double hit_offset = UNSET;  // m, the collision window's offset from world_x
  double hit_height = UNSET;  // m, the character's height
  double bump_power = UNSET;  // m/s and degrees of bump_flyer's kick
  double bump_angle = UNSET;
  double release_power = UNSET;  // m/s and degrees of release_flyer's kick
  double release_angle = UNSET;
  double speed_factor = UNSET;  // the damper's factor on the speed
  double crash_extent = UNSET;  // px, the right edge while the outcome plays
  double block_extent = UNSET;
  double special_extent = UNSET;
  double combo_extent = UNSET;
  double world_x = UNSET;     // m, the place on the field
  double local_xmin = UNSET;  // px, the bounds at rest in the clip's own space
  double local_xmax = UNSET;
  double right_margin = UNSET;  // px, the right edge for the visibility test once passed
  double window_low = UNSET;    // m, the collision window on the distance
  double window_high = UNSET;
  double height_limit = UNSET;  // m, hit_height + 0.5
  double anim_counter = UNSET;  // ticks of the catch, combo and throw closures
  bool scripted = false;        // its own frame 1 ran: the pair, prompt and flag rules apply
  bool on_field = false;        // placed and not yet recycled
  bool collidable = false;      // no collision since the placement
  bool passed = false;          // the flyer is 1 m past it
  bool prompt_pending = false;  // waits for the answer to its special prompt
  bool parity = false;          // toggles every tick; the indicator follows when it was false
};

// How a carried flyer image moves each tick: px and degrees.
struct MotionStep {
  double dx = ClipState::UNSET;
  double dy = ClipState::UNSET;
  double drot = ClipState::UNSET;
};

// The instance's record, created with every number unset and every flag false when absent. The
// reference lives until the entry is erased.
ClipState& clip_state(GameState& game, InstanceId id);

}  // namespace velmora
