/*
 * Runs the field characters during the flight. It places each one at the next spawn distance, and
 * every tick it steps each of them: screen x, visibility, indicator, passing, prompt answer and
 * collision. Passed characters go back into the spawn pool. It also holds the helpers the
 * characters' frame scripts call to kick, carry, release and drop the flyer. Per-character
 * ClipState records and the shared FlightState both live in game.chara. A step may run the
 * character's instance closure, which can change any table, so records are looked up again after
 * that call.
 */
#include "game/chara/encounters.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/saturate.h"
#include "display/transform.h"
#include "game/as2/as_color_transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/flight.h"
#include "game/chara/kicker_flyer.h"
#include "game/game_state.h"
#include "game/hud/displays.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

constexpr double NaN = ClipState::UNSET;
// Converts metres of field distance or height into px of x or y.
constexpr double PIXELS_PER_METRE = 150;
constexpr double FREEZE_FRAMES = 1000;
// Behind the flyer a passed character is recycled once it is this far left, in px.
constexpr double RECYCLE_X = -1350;
// These match the number values listed in ClipState.
constexpr double DOVA_NUMBER = 5;
constexpr double VORN_NUMBER = 3;
constexpr double LISK_NUMBER = 4;
// The radius and angle of (25, 75), the circle circle_trail_clip draws through the clip.
constexpr double TRAIL_RADIUS = 79.05694150420949;
constexpr double TRAIL_ANGLE = 1.2490457723982544;

// The order in which the flight steps the characters.
constexpr std::array<const char*, 7> STEP_ORDER{"dova_mc",  "lisk_mc",  "vorn_mc",  "tamsi_mc",
                                                "bruhn_mc", "kesra_mc", "odrell_mc"};

// The id only while its slot is occupied; none for an empty reference or a vacant slot.
std::optional<InstanceId> live(const GameState& game, const std::optional<InstanceId>& id) {
  if (!id || occupied_slot(game.display_list.slots, *id) == nullptr) return std::nullopt;
  return id;
}

void set_flyer_visible(GameState& game, const ClipState& record, bool visible) {
  if (record.flyer) set_visible(game, *record.flyer, visible);
}

uint16_t character_id_of(const GameState& game, InstanceId id) {
  const Instance* slot = occupied_slot(game.display_list.slots, id);
  // 0 for a vacant slot or for one without a character id.
  return slot != nullptr ? slot->character_id.value_or(0) : 0;
}

// A vacant slot reads as position 0, a missing child as NaN, which the setters skip.
double child_x(const GameState& game, std::optional<InstanceId> id) {
  return id ? x_of(game.display_list.slots, *id) : NaN;
}
double child_y(const GameState& game, std::optional<InstanceId> id) {
  return id ? y_of(game.display_list.slots, *id) : NaN;
}

void refresh_meter(GameState& game) {
  // Only while the speed clip is live: its mode is applied first, then it is given the current
  // velocity.
  if (const std::optional<InstanceId> meter = live(game, game.speed_clip)) {
    apply_meter_mode(game, *meter);
    update_speed_meter(game, *meter, game.chara.flight.vx, game.chara.flight.vy);
  }
}

// The marker in contact_mc shows how far ahead the character is, stepping once per 10 m, and
// its arrow points at the character.
void update_indicator(GameState& game, InstanceId indicator, double e) {
  const auto place = game.chara.marker_positions.find(indicator);
  // A marker with no recorded place is left as it is.
  if (place == game.chara.marker_positions.end()) return;
  const auto [rx, ry] = place->second;
  // e = 4500 px is 30 m ahead: (30 + 1) / 10 = 3.1 floors to 3, so x = 93.75. More than 1 m behind
  // gives a negative x, and the marker is hidden.
  const double x = std::floor((e / PIXELS_PER_METRE + 1) / 10) * 31.25;
  if (x < 0) {
    set_visible(game, indicator, false);
    return;
  }
  set_visible(game, indicator, true);
  set_x(game.display_list.slots, indicator, x);
  const std::optional<InstanceId> arrow = child_named(game, indicator, "arrow_mc");
  if (!arrow) return;
  // The character's screen x relative to the marker, using the same zoom × e / 100 + 250 as the
  // visibility tests. py is the recorded 370 − y, and k is the sine of the arrow's angle.
  const double px = game.chara.flight.zoom * e / 100 + 250 - x - rx;
  const double py = ry;
  // k may be 0 or NaN; the setters then leave the scales alone.
  const double k = py / std::sqrt(px * px + py * py);
  set_xscale(game.display_list.slots, *arrow, 100 / k);
  set_yscale(game.display_list.slots, *arrow, k * 100);
  set_rotation(game.display_list.slots, *arrow, std::atan2(py, px) * 180 / std::numbers::pi);
}

// Takes the character off the field and puts it back into the spawn pool at a random index.
void recycle(GameState& game, InstanceId character, ClipState& record) {
  record.on_field = false;
  std::vector<InstanceId>& pool = game.chara.flight.spawn_pool;
  const double n = static_cast<double>(pool.size());
  const double u = game.game_random.next_unit();
  // In doubles until after the min: a negative product counts as 0.
  const double index = std::fmin(std::fmax(std::floor((n + 1) * u), 0), n);
  pool.insert(pool.begin() + saturate_cast<ptrdiff_t>(index), character);
}

void pass_character(GameState& game, InstanceId character, ClipState& record) {
  FlightState& flight = game.chara.flight;
  record.passed = true;
  if (!record.scripted) return;
  // Each pass overwrites pell_ready: a world_x of 190 sets it, 200 clears it.
  flight.pell_ready = std::fmod(record.world_x, 100) == 90;
  const uint16_t id = character_id_of(game, character);
  if (id == LISK_ID) flight.lisk_ready = false;
  if (id == VORN_ID) flight.vorn_ready = false;
}

void answer_prompt(GameState& game, InstanceId character, ClipState& record) {
  // Any answer other than 0 or 1 leaves the prompt pending, and it is checked again next tick.
  const double answer = game.hud.prompt_answer;
  if (answer == 1) {
    record.prompt_pending = false;
    record.right_margin = record.special_extent;
    goto_label_and_play(game, character, "special");
  } else if (answer == 0) {
    record.prompt_pending = false;
    play_instance(game, character);
  }
}

// One collision per placement. combo_ready is used up here, while block_ready stays set. The right
// margin becomes the edge of the chosen outcome, which the passed-visibility test reads.
void collide(GameState& game, InstanceId character, ClipState& record) {
  FlightState& flight = game.chara.flight;
  record.collidable = false;
  flight.slow_frames = FREEZE_FRAMES;
  flight.slow_step = 0;
  const char* outcome = "crash";
  if (flight.combo_ready) {
    flight.combo_ready = false;
    outcome = "combo";
    record.right_margin = record.combo_extent;
  } else if (flight.block_ready) {
    outcome = "block";
    record.right_margin = record.block_extent;
  } else {
    record.right_margin = record.crash_extent;
  }
  goto_label_and_play(game, character, outcome);
}

bool meets(const FlightState& flight, const ClipState& record) {
  // Every comparison is strict and fails on NaN, so a record with unset numbers never meets. With
  // world_x 100 and hit_offset 2 the window is 101.5 to 102.5.
  return record.collidable && record.window_low < flight.distance &&
         flight.distance < record.window_high && flight.height < record.height_limit &&
         flight.contact_armed;
}

// Does not create a record, unlike clip_state.
ClipState* record_of(GameState& game, InstanceId character) {
  const auto found = game.chara.clip_states.find(character);
  return found != game.chara.clip_states.end() ? &found->second : nullptr;
}

void step_character(GameState& game, InstanceId character) {
  ClipState* record = record_of(game, character);
  if (record == nullptr) return;
  // Parity flips every tick even off the field; the old value gates the indicator to every other
  // tick.
  const bool old_parity = record->parity;
  record->parity = !old_parity;
  if (!record->on_field) return;
  const double zoom = game.chara.flight.zoom;
  const double diff = record->world_x - game.chara.flight.distance;
  // world_x 105 at distance 100 puts the character at 750 px. e is read back so that it holds what
  // the setter kept.
  set_x(game.display_list.slots, character, diff * PIXELS_PER_METRE);
  const double e = x_of(game.display_list.slots, character);

  if (record->passed) {
    if (record->indicator) set_visible(game, *record->indicator, false);
    // At zoom 100 a passed character stays visible and keeps running its closure while
    // right_margin + e > −250.
    if (-25000 / zoom < record->right_margin + e) {
      set_visible(game, character, true);
      invoke_instance_closure(game, character);
      return;
    }
    set_visible(game, character, false);
    // A passed, hidden scripted dova is kept out of the pool while block_ready holds.
    if (e <= RECYCLE_X &&
        !(record->scripted && record->number == DOVA_NUMBER && game.chara.flight.block_ready)) {
      recycle(game, character, *record);
    }
    return;
  }

  // The indicator only moves while the character is less than 29 m ahead.
  if (diff < 29 && !old_parity && record->indicator) {
    update_indicator(game, *record->indicator, e);
  }
  // At zoom 100 the character shows once its left edge is under 450 px; a NaN local_xmin keeps it
  // hidden.
  if (!(45000 / zoom > e + record->local_xmin)) {
    set_visible(game, character, false);
    return;
  }
  set_visible(game, character, true);
  invoke_instance_closure(game, character);
  // The closure may have touched the tables; look the record up again.
  record = record_of(game, character);
  if (record == nullptr) return;
  // At most one outcome per tick: being more than 1 m past wins over the prompt, and the prompt
  // wins over a collision.
  if (diff < -1) {
    pass_character(game, character, *record);
  } else if (record->prompt_pending) {
    answer_prompt(game, character, *record);
  } else if (meets(game.chara.flight, *record)) {
    collide(game, character, *record);
  }
}

}  // namespace

void place_field_character(GameState& game, InstanceId character) {
  FlightState& flight = game.chara.flight;
  // The previous placement's number is read and cleared before anything else.
  const double n = flight.next_spawn;
  const std::optional<double> last = flight.last_spawn_number;
  flight.last_spawn_number.reset();
  ClipState& record = clip_state(game, character);
  record.on_field = true;
  record.collidable = true;
  record.passed = false;
  record.world_x = n;
  // The collision window is 1 m wide, centred on world_x + hit_offset.
  record.window_low = n + record.hit_offset - 0.5;
  record.window_high = n + record.hit_offset + 0.5;
  record.height_limit = record.hit_height + 0.5;
  record.right_margin = record.local_xmax;
  goto_label_and_stop(game, character, "stand");
  // Looked up again after the jump, so the pair test reads the record as the jump left it;
  // clip_state recreates it if it was erased.
  ClipState& placed = clip_state(game, character);
  if (placed.scripted && last) {
    const uint16_t id = character_id_of(game, character);
    // Placing lisk right after vorn readies vorn, and placing vorn right after lisk readies lisk;
    // this needs a scripted character and a previous number.
    if (id == LISK_ID && *last == VORN_NUMBER) flight.vorn_ready = true;
    if (id == VORN_ID && *last == LISK_NUMBER) flight.lisk_ready = true;
  }
  flight.last_spawn_number = placed.number;
}

void step_field_characters(GameState& game, InstanceId chara) {
  for (const char* name : STEP_ORDER) {
    // Children that are missing are skipped; the order is fixed by STEP_ORDER.
    if (const std::optional<InstanceId> character = child_named(game, chara, name)) {
      step_character(game, *character);
    }
  }
}

void set_flyer_motion(GameState& game, bool found, InstanceId image, double dx, double dy,
                      double drot) {
  // The step is stored per image only when the caller found one.
  if (found) game.chara.motion_steps[image] = MotionStep{dx, dy, drot};
}

void apply_flyer_motion(GameState& game, InstanceId character) {
  const std::optional<InstanceId> image = child_named(game, character, "garro_mc");
  if (!image) return;
  // An image with no stored step keeps NaN deltas, so the setters below leave it where it is.
  MotionStep step;
  if (const auto found = game.chara.motion_steps.find(*image);
      found != game.chara.motion_steps.end()) {
    step = found->second;
  }
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  set_x(slots, *image, x_of(slots, *image) + step.dx);
  set_y(slots, *image, y_of(slots, *image) + step.dy);
  set_rotation(slots, *image, scale_rotation_of(slots, *image).rotation + step.drot);
}

void place_carried_flyer(GameState& game, InstanceId character) {
  const std::optional<InstanceId> image = child_named(game, character, "garro_mc");
  if (!image) return;
  const FlightState& flight = game.chara.flight;
  const ClipState* record = record_of(game, character);
  const double world_x = record != nullptr ? record->world_x : NaN;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // The inverse of drop_flyer's height: 1 m of height is y = −150. Without a record world_x is NaN
  // and x is not set.
  set_y(slots, *image, flight.height * -PIXELS_PER_METRE);
  set_x(slots, *image, (flight.distance - world_x) * PIXELS_PER_METRE);
  set_rotation(slots, *image, flight.spin);
}

void copy_flyer_tint(GameState& game, InstanceId character, bool found, InstanceId image) {
  const ClipState* record = record_of(game, character);
  // Needs the image, a record and a flyer reference; otherwise nothing is copied.
  if (!found || record == nullptr || !record->flyer) return;
  const AsColorTransform tint = read_color_transform(game.display_list.slots, *record->flyer);
  set_color_transform(game.display_list.slots, image, tint);
}

void register_prompt_number(GameState& game, InstanceId character) {
  const std::optional<InstanceId> prompt = child_named(game, character, "dova_mc");
  if (!prompt) return;
  const ClipState* record = record_of(game, character);
  // NaN when the character has no record.
  game.chara.prompt_numbers[*prompt] = record != nullptr ? record->number : NaN;
}

void bump_flyer(GameState& game, InstanceId character) {
  const ClipState& record = clip_state(game, character);
  kick_flyer(game, record.bump_power, record.bump_angle);
  start_slow_motion(game.chara.flight, 25, 1);
}

void release_flyer(GameState& game, InstanceId character, bool found, InstanceId image) {
  FlightState& flight = game.chara.flight;
  // The saved velocity is restored first, so the kick starts from it.
  flight.vx = flight.saved_vx;
  flight.vy = flight.saved_vy;
  const ClipState& record = clip_state(game, character);
  kick_flyer(game, record.release_power, record.release_angle);
  flight.meter_blind = false;
  refresh_meter(game);
  flight.no_gravity = false;
  set_flyer_visible(game, clip_state(game, character), true);
  if (found) {
    // The image's rotation becomes the flyer's spin, then the image is hidden.
    flight.spin = scale_rotation_of(game.display_list.slots, image).rotation;
    set_visible(game, image, false);
  }
}

void drop_flyer(GameState& game, InstanceId character, bool found, InstanceId image,
                double spin_offset) {
  FlightState& flight = game.chara.flight;
  const ClipState& record = clip_state(game, character);
  if (found) {
    // The height comes from the image's y, so y = −300 gives 2 m.
    flight.height = y_of(game.display_list.slots, image) / -PIXELS_PER_METRE;
    flight.spin = spin_offset + scale_rotation_of(game.display_list.slots, image).rotation;
    set_flyer_visible(game, record, true);
    set_visible(game, image, false);
  } else {
    set_flyer_visible(game, record, true);
  }
  // The character's instance closure is removed, so its steps no longer run it.
  game.clip_runtime.instance_closures.erase(character);
}

void carry_flyer(GameState& game, InstanceId character, bool found, InstanceId image, double dx) {
  FlightState& flight = game.chara.flight;
  flight.slow_frames = 30;
  flight.slow_step = 0.002;
  // vx is set so that distance would cover the gap to world_x + 2.1666666666666665 over 0.034;
  // world_x 100 at distance 98 gives about 122.5.
  flight.vx = (clip_state(game, character).world_x + 2.1666666666666665 - flight.distance) / 0.034;
  flight.vy = 0;
  flight.no_gravity = true;
  flight.height = 2.3333333333333335;
  if (found) {
    std::vector<InstanceSlot>& slots = game.display_list.slots;
    set_x(slots, image, x_of(slots, image) + 20);
    set_y(slots, image, y_of(slots, image) - 20);
  }
  // Every tick afterwards, apply_flyer_motion moves the image by dx, −1.7647058823529411 and 3
  // degrees.
  set_flyer_motion(game, found, image, dx, -1.7647058823529411, 3);
}

void circle_trail_clip(GameState& game, InstanceId character, double start, double period) {
  const std::optional<InstanceId> clip = child_named(game, character, "vorn1_mc");
  if (!clip) return;
  const double c = clip_state(game, character).anim_counter;
  // At anim_counter == start, t is TRAIL_ANGLE, the offsets equal (25, 75) and the clip stays
  // where it is. Any other count shifts it by the circle point minus (25, 75).
  const double t = (c - start) * 2 * std::numbers::pi / period + TRAIL_ANGLE;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const double y = std::sin(t) * TRAIL_RADIUS + (y_of(slots, *clip) - 75);
  const double x = std::cos(t) * TRAIL_RADIUS + (x_of(slots, *clip) - 25);
  set_y(slots, *clip, y);
  set_x(slots, *clip, x);
}

void copy_child_pose(GameState& game, InstanceId parent, std::string_view target,
                     std::string_view source, PoseCopy mode) {
  const std::optional<InstanceId> to = child_named(game, parent, target);
  if (!to) return;
  const std::optional<InstanceId> from = child_named(game, parent, source);
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // A missing source gives NaN, so the target keeps its position.
  set_x(slots, *to, child_x(game, from));
  set_y(slots, *to, child_y(game, from));
  if (mode == PoseCopy::Rotation) {
    set_rotation(slots, *to, from ? scale_rotation_of(slots, *from).rotation : NaN);
  } else if (mode == PoseCopy::XScale) {
    set_xscale(slots, *to, from ? scale_rotation_of(slots, *from).xscale : NaN);
  }
}

void set_child_xy(GameState& game, InstanceId parent, std::string_view name,
                  std::optional<double> x, std::optional<double> y) {
  const std::optional<InstanceId> child = child_named(game, parent, name);
  if (!child) return;
  // Only the coordinates that were given are set.
  if (x) set_x(game.display_list.slots, *child, *x);
  if (y) set_y(game.display_list.slots, *child, *y);
}

}  // namespace velmora
