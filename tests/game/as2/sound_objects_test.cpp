/*
 * Checks how sound volumes are combined and how sound objects turn into mixer voices. Each test
 * builds a small movie with a sprite clip, an 8-bit PCM sound, a sound that cannot be decoded and
 * an exported sprite, then places root > outer > inner and root > side in the display list.
 * Volumes go into the game's volume table through set_sound_volume as percentages, keyed by the
 * global target or an instance. effective_volume reads that table together with the display-list
 * slots. start_sound_object and refresh_voice_volumes both take their gain from it, so a volume
 * set before either call decides the gain it gives.
 */
#include "game/as2/sound_objects.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "display/display_list.h"
#include "game/game_state.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

// Character ids for the test movie; each is added once in make_sound_game.
constexpr uint16_t CLIP = 1;
constexpr uint16_t MUSIC = 2;      // 8-bit PCM, 22050 Hz
constexpr uint16_t BROKEN = 3;     // a format that cannot be decoded
constexpr uint16_t NOT_SOUND = 4;  // exported, but a sprite

// The target for the global volume, as opposed to an instance's own entry.
const SoundTarget GLOBAL{SoundTarget::Global{}};
// Wraps an instance id as a volume-table key, so tests can write of(s.outer) wherever a
// SoundTarget is expected.
SoundTarget of(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

// root > outer > inner, and root > side.
struct SoundGame {
  // Owns the display list, the sound tables and the audio output that every call under test reads.
  GameState game;
  // Filled by make_sound_game; 0 only until the placements run.
  InstanceId outer = 0;
  InstanceId inner = 0;
  InstanceId side = 0;
};

// A default AudioOutput gives a silent output, and tests that need voices pass
// test::playing_audio_output() instead. All three placements use the empty sprite CLIP, and outer
// and side sit at depths 1 and 2 under root. The export "clip" points at NOT_SOUND, a sprite, so a
// lookup by that name finds a character that is not a sound.
SoundGame make_sound_game(AudioOutput audio = AudioOutput{}) {
  Movie movie = test::game_movie();
  add_character(movie, CLIP, test::empty_sprite(1));
  add_character(movie, MUSIC, test::pcm8_sound(22050, 44100));
  Sound broken = test::pcm8_sound(22050, 100);
  broken.format = SoundFormat::Unsupported;
  add_character(movie, BROKEN, broken);
  add_character(movie, NOT_SOUND, test::empty_sprite(1));
  movie.exports = {{"music", MUSIC}, {"broken", BROKEN}, {"clip", NOT_SOUND}};
  SoundGame s{test::game_state(std::move(movie), std::move(audio))};
  DisplayList& list = s.game.display_list;
  s.outer = place_at_depth(list, list.root, 1, CLIP, "outer");
  s.inner = place_at_depth(list, s.outer, 1, CLIP, "inner");
  s.side = place_at_depth(list, list.root, 2, CLIP, "side");
  return s;
}

// Gives a gain factor, not a percentage, or nullopt when the target cannot be resolved.
std::optional<float> volume_of(const GameState& game, SoundTarget target) {
  return effective_volume(game.display_list.slots, game.sound.volumes, target);
}

// With no entries, each factor is the default 100 percent, and the product is exactly 1.0f rather
// than something close to it.
TEST(EffectiveVolume, EmptyTableGivesExactlyOneForEveryLiveTarget) {
  const SoundGame s = make_sound_game();
  EXPECT_EQ(volume_of(s.game, GLOBAL), 1.0f);
  for (const InstanceId id : {s.game.display_list.root, s.outer, s.inner, s.side}) {
    EXPECT_EQ(volume_of(s.game, of(id)), 1.0f) << id;
  }
}

// Gains multiply as percentages over 100. For example, with global 50, outer 200 and inner 50,
// inner gets 0.5 × 2 × 0.5 = 0.5, while side, with no entry of its own, gets the global 0.5 alone.
// With global 300 and inner 150, inner gets 3 × 1.5 = 4.5.
TEST(EffectiveVolume, MultipliesGlobalInstanceAndEveryAncestor) {
  struct Case {
    const char* name;
    std::optional<double> global, root, outer, inner;
    float inner_gain;
    float side_gain;
  };
  // A nullopt column leaves that target out of the table, so it counts as 100.
  const Case cases[] = {
      {"global, self and parent", 50, std::nullopt, 200, 50, 0.5f, 0.5f},
      {"root scales everything", std::nullopt, 25, std::nullopt, std::nullopt, 0.25f, 0.25f},
      {"above 100 is kept", 300, std::nullopt, std::nullopt, 150, 4.5f, 3.0f},
      {"negative is kept", std::nullopt, std::nullopt, -50, 50, -0.25f, 1.0f},
      {"zero global silences all", 0, 200, 200, 200, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SoundGame s = make_sound_game();
    if (c.global) set_sound_volume(s.game, GLOBAL, *c.global);
    if (c.root) set_sound_volume(s.game, of(s.game.display_list.root), *c.root);
    if (c.outer) set_sound_volume(s.game, of(s.outer), *c.outer);
    if (c.inner) set_sound_volume(s.game, of(s.inner), *c.inner);
    EXPECT_EQ(volume_of(s.game, of(s.inner)), c.inner_gain) << c.name;
    EXPECT_EQ(volume_of(s.game, of(s.side)), c.side_gain) << c.name;
    // The global target ignores every instance entry: its gain is the global percentage over 100,
    // or 1 when unset.
    EXPECT_EQ(volume_of(s.game, GLOBAL), static_cast<float>(c.global.value_or(100) / 100))
        << c.name;
  }
}

// Global 1e300 percent is 1e298, far above float max, so the float result clamps to FMAX. With
// outer at -1e10, the product 1e298 × -1e8 is still a finite double and clamps to -FMAX.
TEST(EffectiveVolume, GainsPastTheFloatRangeClampToIt) {
  constexpr float FMAX = std::numeric_limits<float>::max();
  SoundGame s = make_sound_game();
  set_sound_volume(s.game, GLOBAL, 1e300);
  EXPECT_EQ(volume_of(s.game, GLOBAL), FMAX);
  EXPECT_EQ(volume_of(s.game, of(s.side)), FMAX);
  set_sound_volume(s.game, of(s.outer), -1e10);
  EXPECT_EQ(volume_of(s.game, of(s.inner)), -FMAX);
  // A product past the double range is infinite, and stays so.
  set_sound_volume(s.game, of(s.inner), 1e300);
  // 1e298 × -1e8 × 1e298 overflows the double to -infinity, and that converts to float -infinity
  // instead of being clamped.
  EXPECT_EQ(volume_of(s.game, of(s.inner)), -std::numeric_limits<float>::infinity());
}

// Entries are keyed by target, so a second set overwrites the first. The table stores the raw
// percentage, and only the computed gain is divided by 100.
TEST(EffectiveVolume, LaterSettingReplacesTheEntry) {
  SoundGame s = make_sound_game();
  set_sound_volume(s.game, of(s.outer), 10);
  set_sound_volume(s.game, of(s.outer), 80);
  EXPECT_EQ(s.game.sound.volumes.size(), 1u);
  EXPECT_EQ(s.game.sound.volumes.at(of(s.outer)), 80.0);
  EXPECT_EQ(volume_of(s.game, of(s.outer)), 0.8f);
}

TEST(EffectiveVolume, GoneInstanceOrAncestorGivesNone) {
  SoundGame s = make_sound_game();
  // A vacant ancestor alone is enough, even while the instance's own slot is occupied.
  s.game.display_list.slots[s.outer].reset();
  EXPECT_EQ(volume_of(s.game, of(s.inner)), std::nullopt);
  EXPECT_EQ(volume_of(s.game, of(s.outer)), std::nullopt);
  // side hangs directly under root, so the vacant outer slot does not affect it.
  EXPECT_EQ(volume_of(s.game, of(s.side)), 1.0f);
  // An id equal to the slot count is past the end of the slots and resolves to nullopt.
  EXPECT_EQ(volume_of(s.game, of(s.game.display_list.slots.size())), std::nullopt);

  SoundGame removed = make_sound_game();
  // remove_instance vacates the slot the same way the reset above does.
  remove_instance(removed.game.display_list, removed.side);
  EXPECT_EQ(volume_of(removed.game, of(removed.side)), std::nullopt);
}

// Each start_sound_object call adds its own voice, so two calls give two voices and two owner
// entries for the same instance.
TEST(StartSoundObject, StartsAtThePositionWithTheEffectiveVolumeAndRecordsTheOwner) {
  SoundGame s = make_sound_game(test::playing_audio_output());
  s.game.sound.sound_objects[s.inner] = SoundObject{"music", 1.5};
  set_sound_volume(s.game, GLOBAL, 50);
  set_sound_volume(s.game, of(s.outer), 50);
  start_sound_object(s.game, s.inner, 0.5);
  start_sound_object(s.game, s.inner, 0);

  const std::vector<Voice>& voices = s.game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].sound_id, MUSIC);
  EXPECT_EQ(voices[0].owner, s.inner);
  // The start offset in seconds is turned into samples at the sound's rate: 0.5 × 22050 = 11025.
  EXPECT_EQ(voices[0].position, 11025.0);  // 0.5 s at 22050 Hz
  EXPECT_EQ(voices[1].position, 0.0);
  EXPECT_EQ(voices[0].loops_left, 1u);
  // Global 50 × outer 50 × inner unset gives 0.5 × 0.5 = 0.25.
  EXPECT_EQ(voices[0].volume, 0.25f);
  EXPECT_TRUE(voices[0].envelope.empty());
  EXPECT_EQ(s.game.sound.voice_owners.size(), 2u);
  EXPECT_EQ(s.game.sound.voice_owners.at(voices[0].id), s.inner);
  EXPECT_EQ(s.game.sound.voice_owners.at(voices[1].id), s.inner);
}

// A vacant ancestor makes the effective volume nullopt, which here becomes gain 0. The voice still
// starts and its owner is still recorded.
TEST(StartSoundObject, GoneInstanceStartsAtGainZero) {
  SoundGame s = make_sound_game(test::playing_audio_output());
  s.game.sound.sound_objects[s.inner] = SoundObject{"music", std::nullopt};
  s.game.display_list.slots[s.outer].reset();
  start_sound_object(s.game, s.inner, 0);
  ASSERT_EQ(s.game.audio.mixer->voices.size(), 1u);
  EXPECT_EQ(s.game.audio.mixer->voices[0].volume, 0.0f);
  EXPECT_EQ(s.game.sound.voice_owners.size(), 1u);
}

// Each case breaks one link from the instance to a playable sound: no object, no export name, an
// unknown name, an undecodable sound, a non-sound export, or a silent output. None of them adds a
// voice or an owner entry.
TEST(StartSoundObject, MissingPiecesStartAndRecordNothing) {
  struct Case {
    const char* name;
    std::optional<SoundObject> object;
    bool playing;
  };
  const Case cases[] = {
      {"no sound object", std::nullopt, true},
      {"no export name", SoundObject{std::nullopt, 0.0}, true},
      {"name not exported", SoundObject{"missing", std::nullopt}, true},
      {"sound fails to decode", SoundObject{"broken", 0.0}, true},
      {"exported character is not a sound", SoundObject{"clip", std::nullopt}, true},
      {"silent output", SoundObject{"music", 0.0}, false},
  };
  for (const Case& c : cases) {
    SoundGame s = make_sound_game(c.playing ? test::playing_audio_output() : AudioOutput{});
    if (c.object) s.game.sound.sound_objects[s.side] = *c.object;
    start_sound_object(s.game, s.side, 0);
    EXPECT_TRUE(s.game.audio.mixer->voices.empty()) << c.name;
    EXPECT_TRUE(s.game.sound.voice_owners.empty()) << c.name;
  }
}

// Builds a bare voice by hand, apart from start_sound_object, so refresh can be checked on voices
// whose owners and ids are chosen directly.
Voice voice_of(std::optional<InstanceId> owner, VoiceId id, float volume) {
  Voice voice;
  voice.owner = owner;
  voice.id = id;
  voice.volume = volume;
  voice.end = 100;
  return voice;
}

// Refresh recomputes each voice's gain from the current table. Inner under outer 50 with global 80
// gives 0.5 × 0.8 = 0.4, and side gets 0.8.
TEST(RefreshVoiceVolumes, FollowsTheVolumeTableAndKeepsGoneOwnersGain) {
  SoundGame s = make_sound_game();
  Mixer mixer;
  mixer.voices = {voice_of(s.inner, 1, 0.7f), voice_of(s.side, 2, 0.7f),
                  voice_of(std::nullopt, 3, 0.7f)};
  set_sound_volume(s.game, of(s.outer), 50);
  set_sound_volume(s.game, GLOBAL, 80);
  refresh_voice_volumes(mixer, s.game);
  EXPECT_EQ(mixer.voices[0].volume, 0.4f);
  EXPECT_EQ(mixer.voices[1].volume, 0.8f);
  EXPECT_EQ(mixer.voices[2].volume, 0.8f);  // no owner: the global volume alone

  // A global 0 silences every voice without stopping one; 100 brings them back.
  set_sound_volume(s.game, GLOBAL, 0);
  refresh_voice_volumes(mixer, s.game);
  ASSERT_EQ(mixer.voices.size(), 3u);
  for (const Voice& voice : mixer.voices) EXPECT_EQ(voice.volume, 0.0f) << voice.id;
  set_sound_volume(s.game, GLOBAL, 100);
  refresh_voice_volumes(mixer, s.game);
  EXPECT_EQ(mixer.voices[0].volume, 0.5f);
  EXPECT_EQ(mixer.voices[1].volume, 1.0f);

  // The owner's ancestor goes: that voice keeps its last gain, the others still follow.
  remove_instance(s.game.display_list, s.outer);
  set_sound_volume(s.game, GLOBAL, 20);
  refresh_voice_volumes(mixer, s.game);
  // Once outer is removed, inner's effective volume is nullopt, so refresh keeps the 0.5 it set
  // last. side follows the new global 20 to 0.2.
  EXPECT_EQ(mixer.voices[0].volume, 0.5f);
  EXPECT_EQ(mixer.voices[1].volume, 0.2f);
  EXPECT_TRUE(mixer.finished.empty());
}

}  // namespace
}  // namespace velmora
