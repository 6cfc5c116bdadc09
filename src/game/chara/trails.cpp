/*
 * Per-tick closures that move a field character's trail clips along piecewise paths keyed by the
 * record's anim_counter, plus the deflector's thrown-clip arc and the prompt clip's wait for an
 * answer. Each trail closure first copies poses down its chain so the followers lag the lead, then
 * places the lead clip for the current counter, then ends in finish_tick, which calls
 * apply_flyer_motion and advances the counter. curry_tick instead raises the counter before using
 * it. prompt_wait polls the HUD's answer each tick and, on a yes, writes the special into the
 * kicker's KickerState record before both clips jump to "special".
 */
#include "game/chara/trails.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/encounters.h"
#include "game/game_state.h"

namespace velmora {
namespace {

// The throw's length in ticks: x reaches each clip's full distance, and curry_tick reports
// finished, when the counter equals it.
constexpr double CURRY_TICKS = 30;
// Written to the kicker's screen_margin when a special starts, replacing the 103 that frame 1
// sets.
constexpr double KICKER_SPECIAL_MARGIN = 401.1;

// Does nothing when the named child is absent; the same holds for set_child_xscale.
void set_child_rotation(GameState& game, InstanceId parent, std::string_view name, double degrees) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    set_rotation(game.display_list.slots, *child, degrees);
  }
}

void set_child_xscale(GameState& game, InstanceId parent, std::string_view name, double scale) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    set_xscale(game.display_list.slots, *child, scale);
  }
}

// Clip 3 takes clip 2's pose and clip 2 clip 1's, so the chain trails clip 1 by a tick each.
void follow_chain(GameState& game, InstanceId character, std::string_view prefix, PoseCopy mode) {
  // The order matters: copying 2 onto 3 before 1 onto 2 gives clip 3 the pose clip 2 had last
  // tick; the reverse order would give clips 2 and 3 the same pose.
  const std::string base(prefix);
  copy_child_pose(game, character, base + "3_mc", base + "2_mc", mode);
  copy_child_pose(game, character, base + "2_mc", base + "1_mc", mode);
}

// What every trail closure does after moving its clips.
bool finish_tick(GameState& game, InstanceId character) {
  apply_flyer_motion(game, character);
  // The counter rises only after the clips are placed, so the next tick picks its segment from the
  // new value.
  clip_state(game, character).anim_counter += 1;
  return false;
}

double counter_of(GameState& game, InstanceId character) {
  return clip_state(game, character).anim_counter;
}

}  // namespace

bool vorn_catch_tick(GameState& game, InstanceId character) {
  follow_chain(game, character, "vorn", PoseCopy::Rotation);
  const double c = counter_of(game, character);
  if (c <= 12) {
    set_child_xy(game, character, "vorn1_mc", c / 12 * 400, std::nullopt);
  } else if (c <= 23) {
    set_child_xy(game, character, "vorn1_mc", std::nullopt, (c - 12) / -11 * 125);
  } else if (c <= 34) {
    const double t = (c - 23) / 11;
    set_child_xy(game, character, "vorn1_mc", 175 * t + 400, 125 * t - 125);
    set_child_rotation(game, character, "vorn1_mc", t * 360);
    circle_trail_clip(game, character, 23, 11);
  }
  return finish_tick(game, character);
}

// Ticks 0..14 lift the lead to y = -450 while its xscale runs one cosine cycle, 100 to -100 at c =
// 7 and back to 100; 15..23 bring it down to y = 0; 24..31 move it to (300, -175), mirrored at
// xscale -100. The first two segments leave x alone.
bool lisk_catch_tick(GameState& game, InstanceId character) {
  follow_chain(game, character, "lisk", PoseCopy::XScale);
  const double c = counter_of(game, character);
  if (c <= 14) {
    set_child_xy(game, character, "lisk1_mc", std::nullopt, c / -14 * 450);
    set_child_xscale(game, character, "lisk1_mc", std::cos(c / 14 * 2 * std::numbers::pi) * 100);
  } else if (c <= 23) {
    set_child_xy(game, character, "lisk1_mc", std::nullopt, (c - 14) / 9 * 450 - 450);
  } else if (c <= 31) {
    const double f = (c - 23) * 0.125;
    set_child_xy(game, character, "lisk1_mc", 300 * f, -175 * f);
    set_child_xscale(game, character, "lisk1_mc", -100);
  }
  return finish_tick(game, character);
}

// Vorn's lead traces a parabola over ticks 0..40: x runs 0 to 350 while y starts at 0, bottoms at
// -175 at c = 20 and is 0 again at 40. Lisk's lead waits until tick 6, then goes (-375, -125) to
// (0, 0) by 17, to (275, -275) by 25, to (350, -300) by 34, and falls back to (475, 0) by 55; c =
// 35 gives about (356, -299).
bool vorn_lisk_combo_tick(GameState& game, InstanceId character) {
  follow_chain(game, character, "vorn", PoseCopy::Position);
  follow_chain(game, character, "lisk", PoseCopy::Position);
  const double c = counter_of(game, character);
  if (c <= 40) {
    set_child_xy(game, character, "vorn1_mc", 350 * c / 40, ((c - 20) * (c - 20) / 400 - 1) * 175);
  }
  if (c >= 6) {
    if (c <= 17) {
      const double u = (c - 6) / 11;
      set_child_xy(game, character, "lisk1_mc", 375 * u - 375, 125 * u - 125);
    } else if (c <= 25) {
      const double r = (c - 17) * 0.125;
      set_child_xy(game, character, "lisk1_mc", 275 * r, -275 * r);
    } else if (c <= 34) {
      const double u = (c - 25) / 9;
      set_child_xy(game, character, "lisk1_mc", 75 * u + 275, -25 * u - 275);
    } else if (c <= 55) {
      const double u = c - 34;
      set_child_xy(game, character, "lisk1_mc", u / 21 * 125 + 350, u * u / 441 * 300 - 300);
    }
  }
  return finish_tick(game, character);
}

// Lisk's lead runs the parabola here, to x = 200 with a depth of -275. Vorn's lead goes from
// (-400, -150) to (0, 0) by 17, to (275, -275) by 25 while turning once, to (350, -300) by 34, and
// falls to (500, 0) by 56. Vorn's chain copies rotation, so its followers lag the spin.
bool lisk_vorn_combo_tick(GameState& game, InstanceId character) {
  follow_chain(game, character, "lisk", PoseCopy::Position);
  follow_chain(game, character, "vorn", PoseCopy::Rotation);
  const double c = counter_of(game, character);
  if (c <= 40) {
    set_child_xy(game, character, "lisk1_mc", 200 * c / 40, ((c - 20) * (c - 20) / 400 - 1) * 275);
  }
  if (c >= 6) {
    if (c <= 17) {
      const double t = (c - 6) / 11;
      set_child_xy(game, character, "vorn1_mc", 400 * t - 400, 150 * t - 150);
    } else if (c <= 25) {
      const double t = (c - 17) * 0.125;
      set_child_xy(game, character, "vorn1_mc", 275 * t, -275 * t);
      set_child_rotation(game, character, "vorn1_mc", t * 360);
      circle_trail_clip(game, character, 17, 8);
    } else if (c <= 34) {
      const double t = (c - 25) / 9;
      set_child_xy(game, character, "vorn1_mc", 75 * t + 275, -25 * t - 275);
    } else if (c <= 56) {
      const double t = c - 34;
      set_child_xy(game, character, "vorn1_mc", t / 22 * 150 + 350, t * t / 484 * 300 - 300);
    }
  }
  return finish_tick(game, character);
}

bool carried_flyer_tick(GameState& game, InstanceId character) {
  return finish_tick(game, character);
}

bool curry_tick(GameState& game, InstanceId character, const CurryThrow& curry) {
  // Raised before use, so the first tick places the clips at b = 1.
  const double b = clip_state(game, character).anim_counter + 1;
  clip_state(game, character).anim_counter = b;
  // One height for all three clips: -159.5 at b = 1, highest at -200 when b = 10, back to 0 at b =
  // 30.
  const double y = (b - 10) * (b - 10) / 20 / 20 * 200 - 200;
  struct Throw {
    const char* name;
    double distance;
    double spin;
  };
  const Throw throws[] = {
      {"curry1a_mc", curry.d1, 5}, {"curry1b_mc", curry.d2, 10}, {"curry2_mc", curry.d3, 15}};
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  for (const Throw& thrown : throws) {
    const std::optional<InstanceId> clip = child_named(game, character, thrown.name);
    // A missing clip is skipped; the others still move.
    if (!clip) continue;
    // Linear in b: d1 = 350 at b = 15 gives x = 175.
    set_x(slots, *clip, b / CURRY_TICKS * thrown.distance);
    set_y(slots, *clip, y);
    // Rotation builds on the clip's current value, so each clip turns its fixed 5, 10 or 15
    // degrees per tick.
    set_rotation(slots, *clip, scale_rotation_of(slots, *clip).rotation + thrown.spin);
  }
  // Equality is exact, so the closure reports done only on the tick b is exactly 30.
  return b == CURRY_TICKS;
}

CurryThrow draw_curry_throw(GameState& game) {
  CurryThrow curry;
  // The draws come in d1, d2, d3 order from the shared generator; a unit value u gives 300 + 100u,
  // 50 + 300u and 100 + 100u.
  curry.d1 = 100 * game.game_random.next_unit() + 300;
  curry.d2 = 300 * game.game_random.next_unit() + 50;
  curry.d3 = 100 * game.game_random.next_unit() + 100;
  return curry;
}

bool prompt_wait(GameState& game, InstanceId prompt) {
  const double answer = game.hud.prompt_answer;
  // A 0 lets the prompt clip play on and ends the closure with true.
  if (answer == 0) {
    play_instance(game, prompt);
    return true;
  }
  // Any answer other than 0 and 1 returns false, so the closure checks again next tick.
  if (answer != 1) return false;
  const auto entry = game.chara.prompt_numbers.find(prompt);
  // A prompt with no recorded number passes ClipState::UNSET on as the special number.
  const double number = entry != game.chara.prompt_numbers.end() ? entry->second : ClipState::UNSET;
  // The kicker is set up only while its slot is occupied; the prompt jumps to "special" either
  // way.
  if (game.pell_clip && occupied_slot(game.display_list.slots, *game.pell_clip) != nullptr) {
    const InstanceId kicker = *game.pell_clip;
    set_rotation(game.display_list.slots, kicker, 0);
    set_x(game.display_list.slots, kicker, 0);
    // Only these three fields are overwritten, and only if the kicker already has a record; the
    // others keep their values.
    if (const auto state = game.chara.kicker_states.find(kicker);
        state != game.chara.kicker_states.end()) {
      state->second.special_number = number;
      state->second.world_x = game.chara.flight.distance;
      state->second.screen_margin = KICKER_SPECIAL_MARGIN;
    }
    goto_label_and_play(game, kicker, "special");
  }
  goto_label_and_play(game, prompt, "special");
  return true;
}

}  // namespace velmora
