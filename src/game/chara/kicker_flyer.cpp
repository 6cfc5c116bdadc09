/*
 * Frame scripts for the kicker and flyer clips, the special moves they start, and the enter-frame
 * animations those moves install. run_kicker_frame and run_flyer_frame turn timeline frames into
 * actions: aerial kicks, storing and then delivering the special kick, starting a special, a boost
 * and slow motion. Per-clip records in kicker_states and flyer_states are created at each clip's
 * frame 1 and read by later frames and handlers; a missing record falls back to defaults or NaN.
 * aerial_tick, boost_tick and the colour tweens animate scale and tint each frame and return true
 * when done.
 */
#include "game/chara/kicker_flyer.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/flight.h"
#include "game/game_state.h"
#include "game/hud/displays.h"

namespace velmora {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double MAX_STEP = 1.0 / 30;
constexpr double FREEZE_FRAMES = 1000;
constexpr double PIXELS_PER_METRE = 150;
// Ticks of the kicker's squash before it lands at the flyer.
constexpr double AERIAL_TICKS = 10;
// Ticks of the boost stretch before boost_tick finishes.
constexpr double BOOST_TICKS = 20;
constexpr double SPECIAL_TINT_FRAMES = 40;

// One entry per special kind, indexed by special_kind: the gauge it adds and its tint offsets.
constexpr std::array<SpecialStart, 4> SPECIAL_STARTS{{
    {30, 0, 128, 0},  // kesra
    {20, 128, 0, 0},  // tamsi
    {30, 0, 0, 128},  // vorn
    {30, 64, 64, 0},  // lisk
}};

void set_child_visible(GameState& game, InstanceId parent, std::string_view name, bool visible) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    occupied_slot(game.display_list.slots, *child)->visible = visible;
  }
}

// Positions go to 1/20 px, and only when finite.
void write_position(GameState& game, InstanceId id, double x, double y) {
  set_x(game.display_list.slots, id, x);
  set_y(game.display_list.slots, id, y);
}

void set_scales(GameState& game, InstanceId id, double xscale, double yscale) {
  set_xscale(game.display_list.slots, id, xscale);
  set_yscale(game.display_list.slots, id, yscale);
}

void freeze(FlightState& flight) {
  flight.slow_frames = FREEZE_FRAMES;
  flight.slow_step = 0;
}

// Edit texts keep their forced right alignment in the low byte of current_frame.
void right_align_child(GameState& game, InstanceId parent, std::string_view name) {
  const std::optional<InstanceId> child = child_named(game, parent, name);
  if (!child) return;
  Instance* slot = occupied_slot(game.display_list.slots, *child);
  if (!std::holds_alternative<EditTextInstance>(slot->kind)) return;
  // The high byte is kept: 0x0203 becomes 0x0201.
  slot->current_frame = static_cast<uint16_t>((slot->current_frame & 0xFF00) | 1);
}

// The kicker's kick in mid-air: turned 10 % towards the level and sent back up.
void aerial_kick(GameState& game) {
  FlightState& flight = game.chara.flight;
  // vx = 10 and vy = -10 give -45°, so a is -40.5°; vx becomes about 17.6 and vy becomes -(-10 -
  // 6.49) ≈ 16.5 upward.
  const double a = 0.9 * std::atan2(flight.vy, flight.vx);
  flight.vx += 10 * std::cos(a);
  flight.vy = -(flight.vy + 10 * std::sin(a));
  // The next 35 ticks cover about 1 m in all.
  start_slow_motion(flight, 35, 1);
  flight.contact_armed = true;
}

void store_special_kick(GameState& game, InstanceId kicker) {
  if (const auto state = game.chara.kicker_states.find(kicker);
      state != game.chara.kicker_states.end()) {
    // The kick frame 149 delivers.
    state->second.kick_power = 15;
    state->second.kick_angle = 45;
  }
  // special_kick's start_slow_motion later overwrites this freeze.
  freeze(game.chara.flight);
  game.chara.flight.kesra_ready = true;
}

// A missing record kicks with NaN, as the flight receives it.
void special_kick(GameState& game, InstanceId kicker) {
  const auto record = game.chara.kicker_states.find(kicker);
  const KickerState state =
      record != game.chara.kicker_states.end() ? record->second : KickerState{};
  kick_flyer(game, state.kick_power, state.kick_angle);
  // 70 ticks covering about 0.8 m.
  start_slow_motion(game.chara.flight, 70, 0.8);
  if (const std::optional<InstanceId> main = live_clip(game, game.main_clip)) {
    // Stored before main plays "cff", for the caption clip to read.
    game.chara.flight.cff_number = state.special_number;
    goto_label_and_play(game, *main, "cff");
  }
}

AsColorTransform special_tint(const SpecialStart& start) {
  // Multipliers stay at 100 %; only the offsets tint.
  return AsColorTransform{100, start.red, 100, start.green, 100, start.blue, 100, 0};
}

// Vorn's glide carries the flyer: the velocity waits aside and the meter goes blind.
void start_carry(GameState& game) {
  FlightState& flight = game.chara.flight;
  flight.saved_vx = flight.vx;
  flight.saved_vy = flight.vy;
  flight.meter_blind = true;
  if (const std::optional<InstanceId> meter = live_clip(game, game.speed_clip)) {
    apply_meter_mode(game, *meter);
    // The meter switches to blind mode while it still holds the real velocity.
    update_speed_meter(game, *meter, flight.vx, flight.vy);
  }
  // Rising at 20 m/s without gravity, the flyer passes GLIDE_HEIGHT, and the flight then starts
  // the glide.
  flight.vx = 10;
  flight.vy = 20;
  flight.no_gravity = true;
}

void start_boost(GameState& game, InstanceId flyer) {
  FlightState& flight = game.chara.flight;
  // A step of 0 holds the flyer still for 14 ticks while the boost plays.
  flight.slow_frames = 14;
  flight.slow_step = 0;
  flight.contact_armed = true;
  if (const auto state = game.chara.flyer_states.find(flyer);
      state != game.chara.flyer_states.end()) {
    state->second.counter = 0;
  }
  set_scales(game, flyer, 100, 100);
  if (const std::optional<InstanceId> boost = child_named(game, flyer, "boost_mc")) {
    set_scales(game, *boost, 70, 70);
    write_position(game, *boost, -80, -50);
  }
  // Replaces any handler already on the flyer.
  game.clip_runtime.enter_frame_handlers.insert_or_assign(flyer, InstanceClosure(&boost_tick));
}

void show_special_texts(GameState& game, InstanceId flyer) {
  const auto state = game.chara.flyer_states.find(flyer);
  const bool known = state != game.chara.flyer_states.end();
  // r_txt shows when this special started over a running one, c_txt when it also changed the kind.
  set_child_visible(game, flyer, "r_txt", known && state->second.special_was_active);
  set_child_visible(game, flyer, "c_txt", known && state->second.kind_changed);
}

double tween_value(const std::optional<double>& target, const std::optional<double>& start,
                   double c) {
  if (!target) return NaN;
  // Linear: target 128 from start 0 at c = 0.25 gives 32. A missing target or start gives NaN.
  return *target * c + start.value_or(NaN) * (1 - c);
}

}  // namespace

std::optional<uint8_t> special_kind_of(std::optional<double> number) {
  if (!number) return std::nullopt;
  for (uint8_t kind = 0; kind < SPECIAL_STARTS.size(); ++kind) {
    // Numbers 1 to 4 map to kinds 0 to 3; 2.5 or 5 gives none.
    if (*number == kind + 1.0) return kind;
  }
  return std::nullopt;
}

SpecialStart special_start_of(uint8_t kind) {
  return kind < SPECIAL_STARTS.size() ? SPECIAL_STARTS[kind] : SpecialStart{};
}

void start_slow_motion(FlightState& flight, double frames, double travel) {
  const double speed = std::sqrt(flight.vx * flight.vx + flight.vy * flight.vy);
  flight.slow_frames = frames;
  // Spreads travel metres over frames ticks: at 20 m/s, 35 frames for 1 m gives 1/700 s a tick. A
  // speed of 0 makes the quotient infinite and a NaN speed makes it NaN; in both cases fmin
  // returns 1/30.
  flight.slow_step = std::fmin(travel / speed / frames, MAX_STEP);
}

void run_kicker_frame(GameState& game, InstanceId kicker, uint16_t frame) {
  switch (frame) {
    case 1:
      stop_instance(game, kicker);
      // Each new run of the kicker's timeline starts from a fresh record.
      game.chara.kicker_states[kicker] = KickerState{};
      break;
    case 27:
    case 83:
      aerial_kick(game);
      break;
    case 57:
    case 113:
      stop_instance(game, kicker);
      break;
    case 114:
      store_special_kick(game, kicker);
      break;
    case 149:
      special_kick(game, kicker);
      break;
    case 167:
      start_special(game, kicker);
      break;
    case 179:
      stop_instance(game, kicker);
      game.chara.flight.block_ready = false;
      break;
    default:
      break;
  }
}

void start_special(GameState& game, InstanceId kicker) {
  const auto record = game.chara.kicker_states.find(kicker);
  if (record == game.chara.kicker_states.end()) return;
  const std::optional<uint8_t> kind = special_kind_of(record->second.special_number);
  if (!kind) return;
  FlightState& flight = game.chara.flight;
  if (const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip)) {
    goto_label_and_play(game, *flyer, "cff");
    FlyerState& state = game.chara.flyer_states[*flyer];
    state.special_was_active = flight.special_active;
    // Both flags are computed before special_active and special_kind are overwritten below.
    state.kind_changed = *kind != flight.special_kind && flight.special_active;
  }
  flight.special_active = true;
  flight.special_kind = *kind;
  if (*kind == 2) start_carry(game);
  const SpecialStart start = special_start_of(*kind);
  // The gauge adds to whatever is left, so a special started over a running one stacks its gauge.
  flight.special_gauge += start.gauge;
  tint_offscreen_flyer(game, special_tint(start));
  tween_flyer_tint(game, special_tint(start), SPECIAL_TINT_FRAMES);
}

void run_flyer_frame(GameState& game, InstanceId flyer, uint16_t frame) {
  FlightState& flight = game.chara.flight;
  switch (frame) {
    case 1:
      game.chara.flyer_states[flyer] = FlyerState{};
      break;
    case 2:
    case 18:
    case 33:
    case 78:
    case 94:
    case 136:
      stop_instance(game, flyer);
      break;
    case 35:
    case 41:
      // Frames 35, 41 and 47 each lift the flyer by 0.2 m.
      flight.height += 0.2;
      break;
    case 47:
      start_slow_motion(flight, 30, 1);
      flight.contact_armed = true;
      flight.height += 0.2;
      break;
    case 79:
      stop_instance(game, flyer);
      right_align_child(game, flyer, "count_txt");
      break;
    case 80:
      start_boost(game, flyer);
      break;
    case 95:
      show_special_texts(game, flyer);
      break;
    default:
      break;
  }
}

bool aerial_tick(GameState& game, InstanceId kicker, bool variant) {
  const auto record = game.chara.kicker_states.find(kicker);
  if (record == game.chara.kicker_states.end()) return false;
  KickerState& state = record->second;
  state.aerial_counter += 1;
  const double v = state.aerial_counter;
  // Halfway, at v = 5, the kicker is 50 % wide and 200 % tall; at v = 10 it is 0 % wide.
  set_scales(game, kicker, (1 - v / AERIAL_TICKS) * 100, v / AERIAL_TICKS * 200 + 100);
  if (!(v >= AERIAL_TICKS)) return false;
  const FlightState& flight = game.chara.flight;
  set_scales(game, kicker, 100, 100);
  set_rotation(game.display_list.slots, kicker, 0);
  write_position(game, kicker, 0, flight.height * -PIXELS_PER_METRE);
  // place_on_screen then keeps the kicker at this world x.
  state.world_x = flight.distance;
  state.screen_margin = 0;
  // The true return tells the caller the animation is finished.
  goto_label_and_play(game, kicker, variant ? "aerialu" : "aeriald");
  return true;
}

bool boost_tick(GameState& game, InstanceId flyer) {
  const auto record = game.chara.flyer_states.find(flyer);
  FlyerState* state = record != game.chara.flyer_states.end() ? &record->second : nullptr;
  // At 20 ticks the counter is cleared and the handler reports that it is done.
  if (state != nullptr && state->counter && *state->counter >= BOOST_TICKS) {
    state->counter.reset();
    return true;
  }
  const double a = (state != nullptr ? state->counter.value_or(0) : 0) + 1;
  if (state != nullptr) state->counter = a;
  // π/10 a tick: one full sine cycle over the 20 ticks, stretching x up to 150 % while y shrinks
  // to 50 %.
  const double b = std::sin(0.3141592653589793 * a);
  set_scales(game, flyer, b * 50 + 100, 100 - b * 50);
  // boost_mc keeps 70 % on screen whatever the flyer's scale turned out to be.
  const ScaleRotation scale = scale_rotation_of(game.display_list.slots, flyer);
  const std::optional<InstanceId> boost = child_named(game, flyer, "boost_mc");
  if (!boost) return false;
  // With the flyer at 150 % wide the boost is set to 46.7 %, which shows as 70 %; it also rises 5
  // px a tick.
  set_scales(game, *boost, 100 / scale.xscale * 70, 70 * (100 / scale.yscale));
  write_position(game, *boost, 100 / scale.xscale * -80, a * -5 + 100 / scale.yscale * -50);
  return false;
}

bool color_tween_tick(GameState& game, InstanceId image, ColorTween& tween) {
  if (tween.counter >= tween.frames) return true;
  tween.counter += 1;
  // c runs 1/frames, 2/frames and so on up to 1, which lands on the target.
  const double c = tween.counter / tween.frames;
  const AsColorTransform& t = tween.target;
  const AsColorTransform& s = tween.start;
  set_color_transform(game.display_list.slots, image,
                      AsColorTransform{tween_value(t.ra, s.ra, c), tween_value(t.rb, s.rb, c),
                                       tween_value(t.ga, s.ga, c), tween_value(t.gb, s.gb, c),
                                       tween_value(t.ba, s.ba, c), tween_value(t.bb, s.bb, c),
                                       tween_value(t.aa, s.aa, c), tween_value(t.ab, s.ab, c)});
  return false;
}

void tint_offscreen_flyer(GameState& game, const AsColorTransform& tint) {
  const std::optional<InstanceId> main = live_clip(game, game.main_clip);
  if (!main) return;
  const std::optional<InstanceId> inset = child_named(game, *main, "out_mc");
  if (!inset) return;
  if (const std::optional<InstanceId> image = child_named(game, *inset, "garro_mc")) {
    set_color_transform(game.display_list.slots, *image, tint);
  }
}

void tween_flyer_tint(GameState& game, const AsColorTransform& tint, double frames) {
  const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip);
  if (!flyer) return;
  const std::optional<InstanceId> image = child_named(game, *flyer, "garro_mc");
  if (!image) return;
  // The start is read once, so each tick interpolates from the colour the image had when the tween
  // began.
  ColorTween tween{tint, read_color_transform(game.display_list.slots, *image), frames, 0};
  game.clip_runtime.enter_frame_handlers.insert_or_assign(
      *image, InstanceClosure([tween](GameState& g, InstanceId id) mutable {
        return color_tween_tick(g, id, tween);
      }));
}

}  // namespace velmora
