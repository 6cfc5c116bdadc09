#pragma once
// The game's part of the Stage: what the game's scripts read and change, apart from the window,
// the renderer and the frame clock. Each folder of the game owns one record here and purges its
// own tables when an instance is removed.
#include <memory>
#include <optional>

#include "audio/output.h"
#include "display/display_list.h"
#include "draw/quality.h"
#include "game/as2/clip_runtime.h"
#include "game/as2/sound_state.h"
#include "game/chara/chara_state.h"
#include "game/flow/flow_state.h"
#include "game/hud/hud_state.h"
#include "game/input/pointer_state.h"
#include "game/play/play_state.h"
#include "game/random.h"
#include "game/save/settings.h"
#include "game/title/title_state.h"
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
  FlowState flow;
  TitleState title;
  HudState hud;
  PlayState play;
  CharaState chara;

  // Clips the scripts remember and other screens read.
  std::optional<InstanceId> main_clip;   // the play screen, set by root frame 15
  std::optional<InstanceId> flyer_clip;  // set by the play screen's scripts
  std::optional<InstanceId> pell_clip;
  std::optional<InstanceId> contact_clip;
  std::optional<InstanceId> special_clip;
  std::optional<InstanceId> aerial_clip;
  std::optional<InstanceId> speed_clip;
  std::optional<InstanceId> menu_clip;
  std::optional<InstanceId> again_slot;  // the current members of the HUD's button pairs
  std::optional<InstanceId> pause_slot;
  std::optional<InstanceId> transition_clip;  // the root's "changer_mc", set by root frame 11

  // A hand-edited file may hold any number here, infinities included: they stay doubles.
  double record = 0;         // the best distance, m
  double meter_setting = 0;  // the speed meter's mode, 0, 1 or 2
  GameRandom game_random;
  double clock_ms = 0;      // milliseconds since start
  bool borderless = false;  // the display mode
};

// The display list on the movie, the generator seeded from the wall clock, every table empty.
GameState new_game_state(std::shared_ptr<const Movie> movie, AudioOutput audio,
                         SettingsStore settings);
// The same with a silent audio output.
GameState new_game_state(std::shared_ptr<const Movie> movie, SettingsStore settings);
// The first form with the generator seeded from the given reading of the clock (a file time),
// so that a caller can say what the clock showed.
GameState new_game_state(std::shared_ptr<const Movie> movie, AudioOutput audio,
                         SettingsStore settings, int64_t clock_file_time);

}  // namespace velmora
