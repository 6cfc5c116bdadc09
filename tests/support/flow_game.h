/*
 * Wraps a GameState built from a given movie, a playing audio output and a settings store in a
 * temporary folder. Helpers find and reach display-list instances by name or by id.
 */
#pragma once
// The game state on the game-shaped test movie, with a settings file in a fresh folder and an
// audio output that plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "game/game_state.h"
#include "game/save/settings.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"

namespace velmora::test {

struct FlowGame {
  TempDir dir;
  GameFillers fillers;
  GameState game;

  // dir is declared first, so its folder exists when the settings store is given a path in it.
  // fillers is copied before the movie is moved out.
  explicit FlowGame(GameMovie built)
      : fillers(built.fillers),
        game(new_game_state(share(std::move(built.movie)), playing_audio_output(),
                            SettingsStore{dir.path / "flash_save.json", {}})) {}

  std::filesystem::path settings_path() const { return dir.path / "flash_save.json"; }
  InstanceId root() const { return game.display_list.root; }
  InstanceId child(InstanceId parent, const std::string& name) const {
    const std::optional<InstanceId> found = find_child(game.display_list.slots, parent, name);
    // A missing child is a non-fatal failure that returns id 0, so the test goes on.
    if (!found) ADD_FAILURE() << "no child " << name;
    return found.value_or(InstanceId{0});
  }
  Instance& at(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
};

inline SoundTarget global_target() {
  return SoundTarget{SoundTarget::Global{}};
}
inline SoundTarget instance_target(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

}  // namespace velmora::test
