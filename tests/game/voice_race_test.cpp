// The script pump's sound work (frame sounds, stops of removed clips, volume refreshes, restarts
// of looping music) against a mixing thread that never stops, then the device going away while
// the game plays on. Under ThreadSanitizer (./dev tsan) this finds data races between the game
// and the audio thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/output.h"
#include "display/display_list.h"
#include "game/as2/sound_objects.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t CLIP = 1;
constexpr uint16_t BEEP = 2;
constexpr uint16_t MUSIC = 3;

TEST(VoiceRace, ThePumpAgainstTheMixingThreadAndARemovedDevice) {
  Movie movie = test::game_movie();
  add_character(movie, CLIP, test::empty_sprite(1));
  add_character(movie, BEEP, test::pcm8_sound(44100, 50));
  add_character(movie, MUSIC, test::pcm8_sound(22050, 200));
  movie.exports = {{"music", MUSIC}};
  test::MixingThreadHost host;
  GameState game = test::game_state(std::move(movie), open_audio_output(host));
  ASSERT_TRUE(game.audio.stream);

  const InstanceId music = place_at_depth(game.display_list, 0, 1, CLIP, "");
  game.sound.sound_objects[music] = SoundObject{"music", 0.001};
  start_sound_object(game, music, 0);
  std::vector<InstanceId> clips;
  for (uint32_t round = 0; round < 200; ++round) {
    const InstanceId clip =
        place_at_depth(game.display_list, 0, static_cast<int32_t>(2 + round % 8), CLIP, "");
    clips.push_back(clip);
    game.sound.sound_clips.insert(clip);
    game.display_list.sound_queue.push_back({clip, SoundStart{BEEP, SoundInfo{}}});
    set_sound_volume(game, SoundTarget{SoundTarget::Instance{clip}}, round % 150);
    set_sound_volume(game, SoundTarget{SoundTarget::Global{}}, 100 - round % 100);
    if (round % 3 == 0) remove_instance(game.display_list, clips[round / 2]);
    run_pending_scripts(game);
    if (round % 10 == 0) {
      ASSERT_TRUE(host.wait_for_buffers(1));
    }
  }
  ASSERT_TRUE(host.wait_for_buffers(2));
  run_pending_scripts(game);
  // The music restarted itself all along and still plays.
  EXPECT_FALSE(game.sound.voice_owners.empty());

  host.remove_device();
  EXPECT_TRUE(close_lost_output(game.audio));
  EXPECT_EQ(host.stream, nullptr);  // the mixing thread is joined

  // The game goes on, silent: nothing starts and the music no longer restarts.
  const InstanceId late = place_at_depth(game.display_list, 0, 20, CLIP, "");
  game.display_list.sound_queue.push_back({late, SoundStart{BEEP, SoundInfo{}}});
  game.sound.voice_owners.clear();
  start_sound_object(game, music, 0);
  run_pending_scripts(game);
  EXPECT_TRUE(game.audio.mixer->voices.empty());
  EXPECT_TRUE(game.sound.voice_owners.empty());
  EXPECT_TRUE(game.display_list.sound_queue.empty());
}

}  // namespace
}  // namespace velmora
