/*
 * Builds a fresh GameState from a movie, audio output and settings, with the game's generator
 * seeded from a clock reading.
 */
#include "game/game_state.h"

#include <utility>

#include "platform/files.h"

namespace velmora {

GameState new_game_state(std::shared_ptr<const Movie> movie, AudioOutput audio,
                         SettingsStore settings) {
  // Reads the wall clock here and delegates, so the seed depends on when the state is made.
  return new_game_state(std::move(movie), std::move(audio), std::move(settings), system_time());
}

GameState new_game_state(std::shared_ptr<const Movie> movie, AudioOutput audio,
                         SettingsStore settings, int64_t clock_file_time) {
  GameState game;
  game.display_list = new_display_list(movie);
  game.game_random.state = random_seed_from_file_time(clock_file_time);
  game.audio = std::move(audio);
  game.settings = std::move(settings);
  game.movie = std::move(movie);
  game.quality = Quality::Medium;
  game.clock_ms = 0;
  game.borderless = false;
  return game;
}

GameState new_game_state(std::shared_ptr<const Movie> movie, SettingsStore settings) {
  // Uses a default-constructed AudioOutput.
  return new_game_state(std::move(movie), AudioOutput{}, std::move(settings));
}

}  // namespace velmora
