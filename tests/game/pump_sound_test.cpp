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
#include "game/script_pump.h"
#include "game/sound_objects.h"
#include "main/stage.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t CLIP = 1;
constexpr uint16_t BEEP = 2;  // 8-bit PCM at 44100 Hz, 100 frames
constexpr uint16_t MUSIC = 3;

Stage sound_stage() {
  Movie movie;
  movie.main_timeline.frames.push_back(test::frame());
  movie.characters.emplace(CLIP, test::empty_sprite(1));
  movie.characters.emplace(BEEP, test::pcm8_sound(44100, 100));
  movie.characters.emplace(MUSIC, test::pcm8_sound(44100, 1000));
  movie.exports = {{"music", MUSIC}};
  return new_stage(test::share(std::move(movie)), test::playing_audio_output(), SettingsStore{});
}

SoundTarget of(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

void queue_sound(Stage& stage, InstanceId instance, uint16_t sound_id, SoundInfo info = {}) {
  stage.display_list.sound_queue.push_back({instance, SoundStart{sound_id, std::move(info)}});
}

// Mixes enough output for every voice shorter than 1000 frames to end by itself.
void play_out(Stage& stage) {
  std::vector<float> buffer(2 * 2048);
  mix_output_buffer(*stage.audio.mixer, buffer);
}

TEST(PumpSounds, FrameSoundsPlayAtTheInstancesVolumeAndFollowTheSyncOptions) {
  Stage stage = sound_stage();
  const InstanceId clip = place_at_depth(stage.display_list, 0, 1, CLIP, "");
  set_sound_volume(stage, SoundTarget{SoundTarget::Global{}}, 50);
  set_sound_volume(stage, of(clip), 50);
  queue_sound(stage, clip, BEEP);
  run_pending_scripts(stage);
  const std::vector<Voice>& voices = stage.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].volume, 0.25f);

  SoundInfo no_multiple;
  no_multiple.sync_no_multiple = true;
  queue_sound(stage, clip, BEEP, no_multiple);
  run_pending_scripts(stage);
  EXPECT_EQ(voices.size(), 1u);  // already playing

  SoundInfo stop;
  stop.sync_stop = true;
  queue_sound(stage, clip, BEEP, stop);
  run_pending_scripts(stage);
  EXPECT_TRUE(voices.empty());
}

TEST(PumpSounds, ARemovedInstancesQueuedSoundPlaysSilent) {
  Stage stage = sound_stage();
  const InstanceId clip = place_at_depth(stage.display_list, 0, 1, CLIP, "");
  queue_sound(stage, clip, BEEP);
  remove_instance(stage.display_list, clip);
  run_pending_scripts(stage);
  ASSERT_EQ(stage.audio.mixer->voices.size(), 1u);
  EXPECT_EQ(stage.audio.mixer->voices[0].volume, 0.0f);
}

TEST(PumpSounds, LoopingSoundObjectsRestartAtTheirLoopPointWhenTheyEndByThemselves) {
  Stage stage = sound_stage();
  const InstanceId music = place_at_depth(stage.display_list, 0, 1, CLIP, "");
  const InstanceId once = place_at_depth(stage.display_list, 0, 2, CLIP, "");
  stage.sound_objects[music] = SoundObject{"music", 0.01};  // 441 frames in
  stage.sound_objects[once] = SoundObject{"music", std::nullopt};
  start_sound_object(stage, music, 0);
  start_sound_object(stage, once, 0);
  play_out(stage);
  run_pending_scripts(stage);

  const std::vector<Voice>& voices = stage.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].owner, music);
  EXPECT_EQ(voices[0].position, 441.0);
  ASSERT_EQ(stage.voice_owners.size(), 1u);
  EXPECT_EQ(stage.voice_owners.at(voices[0].id), music);
}

TEST(PumpSounds, ARemovedInstanceLosesItsSoundTablesAndItsMusicStops) {
  Stage stage = sound_stage();
  const InstanceId music = place_at_depth(stage.display_list, 0, 1, CLIP, "");
  stage.sound_objects[music] = SoundObject{"music", 0.01};
  set_sound_volume(stage, of(music), 30);
  start_sound_object(stage, music, 0);
  remove_instance(stage.display_list, music);
  run_pending_scripts(stage);
  EXPECT_TRUE(stage.audio.mixer->voices.empty());
  EXPECT_TRUE(stage.sound_objects.empty());
  EXPECT_TRUE(stage.voice_owners.empty());
  EXPECT_FALSE(stage.volumes.contains(of(music)));
  play_out(stage);
  run_pending_scripts(stage);
  EXPECT_TRUE(stage.audio.mixer->voices.empty());  // stopped, never restarted
}

}  // namespace
}  // namespace velmora
