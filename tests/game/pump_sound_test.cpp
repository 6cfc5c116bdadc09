// The sound steps of the script pump: frame sounds at their instance's volume, the sync options,
// the restart of looping sound objects at their loop point, and the purge of sound tables.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "display/display_list.h"
#include "game/as2/sound_objects.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

// CLIP is a one-frame empty sprite that only serves as the owner instance. Only MUSIC is exported,
// as "music", the name the sound objects below use.
constexpr uint16_t CLIP = 1;
constexpr uint16_t BEEP = 2;  // 8-bit PCM at 44100 Hz, 100 frames
constexpr uint16_t MUSIC = 3;

// Every test starts from this state. Its audio output is the playing one, so run_pending_scripts
// turns queued sounds into mixer voices.
GameState sound_game() {
  Movie movie = test::game_movie();
  add_character(movie, CLIP, test::empty_sprite(1));
  add_character(movie, BEEP, test::pcm8_sound(44100, 100));
  add_character(movie, MUSIC, test::pcm8_sound(44100, 1000));
  movie.exports = {{"music", MUSIC}};
  return test::game_state(std::move(movie), test::playing_audio_output());
}

// Gives the per-instance SoundTarget, the key that set_sound_volume takes and that
// game.sound.volumes is checked with.
SoundTarget of(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

// Adds a frame sound to the display list's queue. Nothing plays until run_pending_scripts handles
// the queue, and a default SoundInfo sets no sync flag.
void queue_sound(GameState& game, InstanceId instance, uint16_t sound_id, SoundInfo info = {}) {
  game.display_list.sound_queue.push_back({instance, SoundStart{sound_id, std::move(info)}});
}

// Mixes enough output for every voice shorter than 1000 frames to end by itself.
void play_out(GameState& game) {
  // 2 * 2048 = 4096 samples is enough for both BEEP (100 frames) and MUSIC (1000 frames) to end
  // within one mix, which the looping test depends on.
  std::vector<float> buffer(2 * 2048);
  mix_output_buffer(*game.audio.mixer, buffer);
}

// Global and instance volumes multiply: 50% of 50% gives a voice volume of 0.25. With BEEP already
// playing, the no-multiple start adds no voice, and the stop option removes the playing one
// without starting another.
TEST(PumpSounds, FrameSoundsPlayAtTheInstancesVolumeAndFollowTheSyncOptions) {
  GameState game = sound_game();
  const InstanceId clip = place_at_depth(game.display_list, 0, 1, CLIP, "");
  set_sound_volume(game, SoundTarget{SoundTarget::Global{}}, 50);
  set_sound_volume(game, of(clip), 50);
  queue_sound(game, clip, BEEP);
  run_pending_scripts(game);
  // voices refers into the mixer, so later checks see the state after each pass without fetching
  // it again.
  const std::vector<Voice>& voices = game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].volume, 0.25f);

  SoundInfo no_multiple;
  no_multiple.sync_no_multiple = true;
  queue_sound(game, clip, BEEP, no_multiple);
  run_pending_scripts(game);
  EXPECT_EQ(voices.size(), 1u);  // already playing

  SoundInfo stop;
  stop.sync_stop = true;
  queue_sound(game, clip, BEEP, stop);
  run_pending_scripts(game);
  EXPECT_TRUE(voices.empty());
}

// With no sync flags every queued start gets its own voice. One from the first pass plus two from
// the second makes 3, each with a distinct voice id.
TEST(PumpSounds, ANormalFrameSoundStartsWhileTheSameSoundPlays) {
  GameState game = sound_game();
  const InstanceId clip = place_at_depth(game.display_list, 0, 1, CLIP, "");
  queue_sound(game, clip, BEEP);
  run_pending_scripts(game);
  ASSERT_TRUE(is_sound_playing(*game.audio.mixer, BEEP));
  queue_sound(game, clip, BEEP);
  queue_sound(game, clip, BEEP);  // twice in one pass as well
  run_pending_scripts(game);
  const std::vector<Voice>& voices = game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_NE(voices[0].id, voices[1].id);
  EXPECT_NE(voices[1].id, voices[2].id);
  for (const Voice& voice : voices) EXPECT_EQ(voice.sound_id, BEEP);
}

TEST(PumpSounds, OnlyPausableClipsSoundClipsAndSoundObjectsLoseTheirVoicesWhenRemoved) {
  constexpr uint16_t PAUSABLE = PAUSABLE_SPRITE_IDS[0];
  struct Case {
    const char* what;
    uint16_t character_id;
    bool sound_clip;
    bool sound_object;
    bool stopped;
  };
  const Case cases[] = {
      {"plain clip", CLIP, false, false, false},
      {"pausable clip", PAUSABLE, false, false, true},
      {"sound clip", CLIP, true, false, true},
      {"clip with a sound object", CLIP, false, true, true},
  };
  // Each case builds a fresh movie and state, so voices and sound tables cannot carry over between
  // cases.
  for (const Case& c : cases) {
    Movie movie = test::game_movie();
    add_character(movie, CLIP, test::empty_sprite(1));
    add_character(movie, PAUSABLE, test::empty_sprite(1));
    add_character(movie, BEEP, test::pcm8_sound(44100, 100));
    GameState game = test::game_state(std::move(movie), test::playing_audio_output());
    const InstanceId clip = place_at_depth(game.display_list, 0, 1, c.character_id, "");
    // Another clip's voice of the same sound plays on whatever happens.
    const InstanceId bystander = place_at_depth(game.display_list, 0, 2, CLIP, "");
    if (c.sound_clip) game.sound.sound_clips.insert(clip);
    if (c.sound_object) game.sound.sound_objects[clip] = SoundObject{};
    // Two voices for the clip and one for the bystander make the 3 voices asserted below.
    queue_sound(game, clip, BEEP);
    queue_sound(game, clip, BEEP);
    queue_sound(game, bystander, BEEP);
    run_pending_scripts(game);  // sets the pausable clip up as well
    ASSERT_EQ(game.clip_runtime.pause_states.contains(clip), c.character_id == PAUSABLE) << c.what;
    ASSERT_EQ(game.audio.mixer->voices.size(), 3u) << c.what;

    remove_instance(game.display_list, clip);
    run_pending_scripts(game);
    const std::vector<Voice>& voices = game.audio.mixer->voices;
    // A stopping case keeps only the bystander's voice, while the plain clip keeps all 3 with its
    // own first. The bystander was queued last, so its voice is the last either way.
    ASSERT_EQ(voices.size(), c.stopped ? 1u : 3u) << c.what;
    EXPECT_EQ(voices.back().owner, bystander) << c.what;
    if (!c.stopped) {
      EXPECT_EQ(voices.front().owner, clip) << c.what;
    }
    // Stopped, not ended: nothing reports them finished.
    EXPECT_TRUE(take_finished_voices(*game.audio.mixer).empty()) << c.what;
  }
}

// The sound is queued before the removal and handled after it. It still gets a voice, but at
// volume 0.0 rather than being dropped.
TEST(PumpSounds, ARemovedInstancesQueuedSoundPlaysSilent) {
  GameState game = sound_game();
  const InstanceId clip = place_at_depth(game.display_list, 0, 1, CLIP, "");
  queue_sound(game, clip, BEEP);
  remove_instance(game.display_list, clip);
  run_pending_scripts(game);
  ASSERT_EQ(game.audio.mixer->voices.size(), 1u);
  EXPECT_EQ(game.audio.mixer->voices[0].volume, 0.0f);
}

// The pass after the removal handles it before clip is placed. Pointing clip's parent at the
// removed id then makes the sound play at 0.0 while its owner stays clip.
TEST(PumpSounds, AFrameSoundOfALiveInstanceWhoseAncestorIsGonePlaysSilent) {
  GameState game = sound_game();
  const InstanceId gone = place_at_depth(game.display_list, 0, 1, CLIP, "");
  remove_instance(game.display_list, gone);
  run_pending_scripts(game);
  const InstanceId clip = place_at_depth(game.display_list, 0, 2, CLIP, "");
  occupied_slot(game.display_list.slots, clip)->parent = gone;
  queue_sound(game, clip, BEEP);
  run_pending_scripts(game);
  ASSERT_EQ(game.audio.mixer->voices.size(), 1u);
  EXPECT_EQ(game.audio.mixer->voices[0].owner, clip);
  EXPECT_EQ(game.audio.mixer->voices[0].volume, 0.0f);
}

// A volume change reaches the playing voice on the next pass. Global 40 gives 0.4, and an instance
// 50 on top gives 0.4 * 0.5 = 0.2.
TEST(PumpSounds, APlayingVoiceTakesAVolumeChangeAtTheEndOfTheNextPass) {
  GameState game = sound_game();
  const InstanceId clip = place_at_depth(game.display_list, 0, 1, CLIP, "");
  queue_sound(game, clip, BEEP);
  run_pending_scripts(game);
  const std::vector<Voice>& voices = game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].volume, 1.0f);

  set_sound_volume(game, SoundTarget{SoundTarget::Global{}}, 40);
  run_pending_scripts(game);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].volume, 0.4f);

  // An instance volume scales it as well, the way a transition's fade does.
  set_sound_volume(game, of(clip), 50);
  run_pending_scripts(game);
  EXPECT_EQ(voices[0].volume, 0.2f);
}

// A loop point of 0.01 s at 44100 Hz is 441 frames. "once" has no loop point. After play_out both
// voices have ended, and the pass restarts only music's, at position 441. voice_owners then maps
// just the new voice id to music.
TEST(PumpSounds, LoopingSoundObjectsRestartAtTheirLoopPointWhenTheyEndByThemselves) {
  GameState game = sound_game();
  const InstanceId music = place_at_depth(game.display_list, 0, 1, CLIP, "");
  const InstanceId once = place_at_depth(game.display_list, 0, 2, CLIP, "");
  game.sound.sound_objects[music] = SoundObject{"music", 0.01};  // 441 frames in
  game.sound.sound_objects[once] = SoundObject{"music", std::nullopt};
  start_sound_object(game, music, 0);
  start_sound_object(game, once, 0);
  play_out(game);
  run_pending_scripts(game);

  const std::vector<Voice>& voices = game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].owner, music);
  EXPECT_EQ(voices[0].position, 441.0);
  ASSERT_EQ(game.sound.voice_owners.size(), 1u);
  EXPECT_EQ(game.sound.voice_owners.at(voices[0].id), music);
}

// Removing the owner stops its voice and erases its sound object, voice owner entry and instance
// volume in the same pass. A second play_out and pass show the loop is not restarted.
TEST(PumpSounds, ARemovedInstanceLosesItsSoundTablesAndItsMusicStops) {
  GameState game = sound_game();
  const InstanceId music = place_at_depth(game.display_list, 0, 1, CLIP, "");
  game.sound.sound_objects[music] = SoundObject{"music", 0.01};
  set_sound_volume(game, of(music), 30);
  start_sound_object(game, music, 0);
  remove_instance(game.display_list, music);
  run_pending_scripts(game);
  EXPECT_TRUE(game.audio.mixer->voices.empty());
  EXPECT_TRUE(game.sound.sound_objects.empty());
  EXPECT_TRUE(game.sound.voice_owners.empty());
  EXPECT_FALSE(game.sound.volumes.contains(of(music)));
  play_out(game);
  run_pending_scripts(game);
  EXPECT_TRUE(game.audio.mixer->voices.empty());  // stopped, never restarted
}

}  // namespace
}  // namespace velmora
