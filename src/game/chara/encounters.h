#pragma once
// The field characters on the field: placing one ahead of the flyer, their step in each tick of
// the flight, and the operations their frame scripts use on the flight and on the flyer image
// they carry.
#include <optional>
#include <string_view>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Places the character taken from the spawn pool at the flight's next spawn point.
void place_field_character(GameState& game, InstanceId character);
// Moves, shows and recycles the field characters inside chara_mc, one tick.
void step_field_characters(GameState& game, InstanceId chara);

// Sets or replaces the image's MotionStep, when the image was found.
void set_flyer_motion(GameState& game, bool found, InstanceId image, double dx, double dy,
                      double drot);
// Moves the character's child "garro_mc" by its MotionStep.
void apply_flyer_motion(GameState& game, InstanceId character);
// Puts the character's child "garro_mc" where the flyer is, turned as the flyer is.
void place_carried_flyer(GameState& game, InstanceId character);
// Gives the image the colour of the record's flyer, when the image was found.
void copy_flyer_tint(GameState& game, InstanceId character, bool found, InstanceId image);
// Remembers the character's number for its prompt clip, the child "dova_mc".
void register_prompt_number(GameState& game, InstanceId character);
// The character's bump: a kick of its bump pair and 25 ticks of slow motion.
void bump_flyer(GameState& game, InstanceId character);
// Hands the flyer back with the character's release kick; the carried image hides.
void release_flyer(GameState& game, InstanceId character, bool found, InstanceId image);
// Lets the flyer fall from where the carried image is; the character's closure goes.
void drop_flyer(GameState& game, InstanceId character, bool found, InstanceId image,
                double spin_offset);
// Carries the flyer up and along the character, the image moving by dx a tick.
void carry_flyer(GameState& game, InstanceId character, bool found, InstanceId image, double dx);
// Turns the child "vorn1_mc" round a circle through its position as the counter runs.
void circle_trail_clip(GameState& game, InstanceId character, double start, double period);
// How copy_child_pose copies: the position only, with the rotation, or with the x scale.
enum class PoseCopy { Position = 0, Rotation = 1, XScale = 2 };
void copy_child_pose(GameState& game, InstanceId parent, std::string_view target,
                     std::string_view source, PoseCopy mode);
// Sets the given coordinates of a child.
void set_child_xy(GameState& game, InstanceId parent, std::string_view name,
                  std::optional<double> x, std::optional<double> y);

}  // namespace velmora
