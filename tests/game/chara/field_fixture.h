/*
 * Builds the test movie and a fixture that starts the game with the field characters parked on it.
 * `field_movie` extends the holder movie with an indicator sprite (a marker holding an arrow) and
 * stores the ids it used in a shared static. `FieldFixture` reads those ids back when it places
 * the holder chain, the HUD clips and the seven characters. After the frame scripts run, it sets
 * each character's record. Its helpers then find instances by name and read their slots and
 * positions.
 */
#pragma once
// main_mc › chara_mc with the flyer, the kicker and the seven field characters of the test
// movie, the references set and every frame 1 run (so every character is parked with its
// record); the flight at rest and the generator seeded.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "display/display_list.h"
#include "display/timeline.h"
#include "display/transform.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/holder_chain.h"
#include "support/movie_fixture.h"

namespace velmora::test {

// The names and sprites of the field characters, with their numbers.
struct FieldName {
  const char* name;
  uint16_t id;
  double number;
};
// Row k gives `characters[k]`, its depth under chara (10 + k) and the value written to
// `record.number`, so rows 1 to 7 land on depths 10 to 16.
inline constexpr std::array<FieldName, 7> FIELD_NAMES{{{"kesra_mc", KESRA_ID, 1},
                                                       {"tamsi_mc", TAMSI_ID, 2},
                                                       {"vorn_mc", VORN_ID, 3},
                                                       {"lisk_mc", LISK_ID, 4},
                                                       {"dova_mc", DOVA_ID, 5},
                                                       {"odrell_mc", DAMPER_ID, 6},
                                                       {"bruhn_mc", DEFLECTOR_ID, 7}}};
struct FieldIds {
  HolderIds holder;
  uint16_t marker = 0;  // an indicator with its arrow_mc
};

// A function-local static shared between `field_movie`, which fills it, and the fixture, which
// reads it; only the latest movie's ids survive.
inline FieldIds& field_ids() {
  static FieldIds ids;
  return ids;
}

inline Movie field_movie() {
  HolderMovie holder = holder_movie();
  FieldIds& ids = field_ids();
  ids.holder = holder;
  // The filler becomes the arrow's character, placed at depth 1 in the marker sprite under the
  // name `arrow_mc`.
  const uint16_t arrow = add_filler(holder.movie, 4, 4);
  ids.marker = next_free_id(holder.movie);
  add_character(holder.movie, ids.marker,
                sprite(holder.movie, {frame({named(place(1, arrow), "arrow_mc")})}));
  return std::move(holder.movie);
}

struct FieldFixture {
  // Declared first, so `field_movie` has filled `field_ids()` before the constructor body reads
  // it.
  GameState game = game_state(field_movie());
  InstanceId main = 0;
  InstanceId chara = 0;
  InstanceId flyer = 0;
  InstanceId image = 0;
  InstanceId kicker = 0;
  InstanceId prompt = 0;
  InstanceId meter = 0;
  InstanceId contact = 0;
  std::array<InstanceId, 7> characters{};  // in the order of FIELD_NAMES

  FieldFixture() {
    const HolderIds& ids = field_ids().holder;
    const HolderChain chain = place_holder_chain(game, ids,
                                                 {.hud = {{SPECIAL_PROMPT_ID, "special_mc"},
                                                          {SPEED_METER_ID, "speed_mc"},
                                                          {ids.chara, "contact_mc"}}});
    main = chain.main;
    chara = chain.chara;
    flyer = chain.flyer;
    image = chain.image;
    kicker = chain.kicker;
    prompt = chain.hud[0];
    meter = chain.hud[1];
    contact = chain.hud[2];
    DisplayList& list = game.display_list;
    for (size_t k = 0; k < FIELD_NAMES.size(); ++k) {
      characters[k] = place_named(list, chara, static_cast<int32_t>(10 + k), FIELD_NAMES[k].id,
                                  FIELD_NAMES[k].name);
    }
    // Must come before the record loop: `clip_states.at` throws for a character whose frame 1
    // scripts have not run.
    run_pending_scripts(game);
    // A fixed seed makes every random draw in a test repeat from run to run.
    game.game_random.state = 12345;
    for (size_t k = 0; k < FIELD_NAMES.size(); ++k) {
      ClipState& record = game.chara.clip_states.at(characters[k]);
      record.number = FIELD_NAMES[k].number;
      record.flyer = image;
    }
    rest_flight(game);
  }
  FlightState& flight() { return game.chara.flight; }
  InstanceId character(const std::string& name) const {
    for (size_t k = 0; k < FIELD_NAMES.size(); ++k) {
      if (name == FIELD_NAMES[k].name) return characters[k];
    }
    // An unknown name fails the test without stopping it and yields instance 0.
    ADD_FAILURE() << name;
    return 0;
  }
  ClipState& record(const std::string& name) { return game.chara.clip_states.at(character(name)); }
  InstanceId child(InstanceId parent, const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, parent, name);
    // A missing child is a non-fatal failure and returns 0, so later lookups on it fail too.
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  Instance& slot(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
  uint16_t frame_of(InstanceId id) { return slot(id).current_frame; }
  double x(InstanceId id) const { return x_of(game.display_list.slots, id); }
  double y(InstanceId id) const { return y_of(game.display_list.slots, id); }
  double rotation(InstanceId id) const {
    return scale_rotation_of(game.display_list.slots, id).rotation;
  }
  // A marker with an arrow, recorded at (rx, ry), as the character's indicator.
  InstanceId add_indicator(const std::string& name, double rx, double ry) {
    // The depth follows the name's length, e.g. `vorn_mc` gives 17, so indicators whose names have
    // equal length share a depth under contact.
    const InstanceId marker =
        place_named(game.display_list, contact, 10 + static_cast<int32_t>(name.size()),
                    field_ids().marker, name);
    run_pending_scripts(game);
    // The position goes into `marker_positions` and the marker into the record; `name` must be a
    // field character, or `record` fails on `character`'s 0.
    game.chara.marker_positions[marker] = {rx, ry};
    record(name).indicator = marker;
    return marker;
  }
  // Jumps a character to a frame, running the frame scripts it queues.
  void enter(const std::string& name, uint16_t frame) {
    // The jump only queues the frame's scripts; they run in the next step.
    goto_frame(game.display_list, character(name), frame);
    run_pending_scripts(game);
  }
};

}  // namespace velmora::test
