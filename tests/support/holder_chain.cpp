/*
 * Builds a test movie with a labelled main_mc sprite and a filler for chara_mc, then places the
 * chain of named instances under the display list root and points the GameState references at
 * them. holder_movie supplies the ids that place_holder_chain takes, and rest_flight resets only
 * the flight state.
 */
#include "support/holder_chain.h"

#include <gtest/gtest.h>

#include <string_view>

#include "game/script_pump.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora::test {

// Searches the six labels in turn; an unknown label adds a non-fatal failure and yields 0, a frame
// no label uses, so the test carries on.
uint16_t holder_main_frame(const std::string& label) {
  for (const auto& [name, frame] : HOLDER_MAIN_LABELS) {
    if (label == name) return frame;
  }
  ADD_FAILURE() << "no holder label " << label;
  return 0;
}

HolderMovie holder_movie() {
  GameMovie game = section_game_movie();
  // Read before add_character, so the id is still free when main_mc takes it.
  const uint16_t main_id = next_free_id(game.movie);
  Sprite main = empty_sprite(HOLDER_MAIN_FRAMES);
  for (const auto& [label, frame] : HOLDER_MAIN_LABELS) main.labels[label] = frame;
  add_character(game.movie, main_id, std::move(main));
  const uint16_t chara_id = add_filler(game.movie);
  return HolderMovie{{main_id, chara_id}, std::move(game.movie)};
}

namespace {

// The reference the play screen keeps for a HUD clip of that name, if any.
std::optional<InstanceId>* hud_reference(GameState& game, std::string_view name) {
  if (name == "speed_mc") return &game.speed_clip;
  if (name == "menu_mc") return &game.menu_clip;
  if (name == "aerial_mc") return &game.aerial_clip;
  if (name == "special_mc") return &game.special_clip;
  if (name == "contact_mc") return &game.contact_clip;
  return nullptr;
}

}  // namespace

HolderChain place_holder_chain(GameState& game, const HolderIds& ids, const HolderParts& parts) {
  DisplayList& list = game.display_list;
  HolderChain chain;
  chain.main = place_named(list, list.root, 1, ids.main, "main_mc");
  chain.chara = place_named(list, chain.main, 1, ids.chara, "chara_mc");
  if (parts.flyer) chain.flyer = place_named(list, chain.chara, 2, *parts.flyer, "garro_mc");
  if (parts.kicker) chain.kicker = place_named(list, chain.chara, 3, *parts.kicker, "pell_mc");
  // HUD clips follow chara_mc at depth 1, so two clips land at depths 2 and 3.
  int32_t depth = 2;
  for (const HudClip& clip : parts.hud) {
    chain.hud.push_back(
        place_named(list, chain.main, depth++, clip.character_id, clip.name, clip.x, clip.y));
  }
  run_pending_scripts(game);
  occupied_slot(list.slots, chain.main)->playing = false;  // the stand-in has no stop of its own
  if (chain.flyer) {
    // The flyer's child is also named garro_mc; if it is missing, image stays 0 and a non-fatal
    // failure is added.
    chain.image = find_child(list.slots, chain.flyer, "garro_mc").value_or(0);
    EXPECT_NE(chain.image, 0u) << "the flyer has no image";
  }
  game.main_clip = chain.main;
  if (chain.flyer) game.flyer_clip = chain.flyer;
  if (chain.kicker) game.pell_clip = chain.kicker;
  // parts.hud and chain.hud line up by index; a clip whose name hud_reference does not know is
  // placed but sets no reference.
  for (size_t k = 0; k < parts.hud.size(); ++k) {
    if (std::optional<InstanceId>* reference = hud_reference(game, parts.hud[k].name)) {
      *reference = chain.hud[k];
    }
  }
  return chain;
}

void rest_flight(GameState& game) {
  FlightState& flight = game.chara.flight;
  // Resets every other flight field to its default before the four rest values are set.
  flight = FlightState{};
  flight.height = 0.5;
  flight.zoom = 100;
  flight.contact_armed = true;
  flight.next_spawn = 1000;
}

}  // namespace velmora::test
