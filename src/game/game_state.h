#pragma once
// The game's part of the Stage: what the game's scripts read and change, apart from the window,
// the renderer and the frame clock. Each folder of the game owns one record here and purges its
// own tables when an instance is removed.
#include <memory>

#include "audio/output.h"
#include "display/display_list.h"
#include "draw/quality.h"
#include "game/as2/clip_runtime.h"
#include "game/as2/sound_state.h"
#include "game/chara/chara_state.h"
#include "game/input/pointer_state.h"
#include "game/random.h"
#include "game/save/settings.h"
#include "swf/movie.h"

namespace velmora {

struct GameState {
  PointerState pointer;
  AudioOutput audio;  // dropping it stops the output stream and joins the audio thread
  DisplayList display_list;
  SettingsStore settings;
  std::shared_ptr<const Movie> movie;
  Quality quality = Quality::Medium;  // kept in the settings as its text
  ClipRuntime clip_runtime;
  SoundState sound;
  CharaState chara;
  GameRandom game_random;
  double clock_ms = 0;      // milliseconds since start
  bool borderless = false;  // the display mode
};

// The display list on the movie, the generator seeded from the wall clock, every table empty.
GameState new_game_state(std::shared_ptr<const Movie> movie, AudioOutput audio,
                         SettingsStore settings);
// The same with a silent audio output.
GameState new_game_state(std::shared_ptr<const Movie> movie, SettingsStore settings);

}  // namespace velmora
