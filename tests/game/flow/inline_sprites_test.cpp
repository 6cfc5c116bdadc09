/*
 * Checks the scripts that the game runs for given sprites of the section movie when their frames
 * are entered: digit clips, the loader bar, the three-digit number, the arrow area, the transition
 * clip, the music clip and the sound clips. Each test places one clip through Placed, lets
 * run_pending_scripts run its queued frame events, and may jump frames with go. It then reads the
 * GameState tables (title.digit_clips, flow.loader_marks, the sound tables, clip_runtime) and the
 * instance's visible, playing and current_frame flags.
 */
#include "game/flow/inline_sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/script_pump.h"
#include "game/title/digit_clips.h"
#include "support/flow_game.h"

namespace velmora {
namespace {

using test::FlowGame;

// One clip of the given sprite under the root of the section movie, its frame 1 run.
struct Placed {
  // Each Placed owns its own FlowGame, so two Placed objects in one test share no state.
  FlowGame g{test::section_game_movie()};
  InstanceId clip = 0;
  explicit Placed(uint16_t character_id, bool run = true) {
    clip = test::place_named(g.game.display_list, g.root(), 1, character_id, "clip");
    // With run false, the frame-1 event stays queued, so a test can change things before the
    // script sees them.
    if (run) run_pending_scripts(g.game);
  }
  void go(uint16_t frame) {
    goto_frame(g.game.display_list, clip, frame);
    run_pending_scripts(g.game);
  }
};

// Collects every voice whose voice_owners entry names the given instance.
std::vector<VoiceId> voices_of(GameState& game, InstanceId owner) {
  std::vector<VoiceId> ids;
  for (const auto& [voice, instance] : game.sound.voice_owners) {
    if (instance == owner) ids.push_back(voice);
  }
  return ids;
}

TEST(InlineSprites, ADigitClipGivenATextBeforeItsFirstFrameKeepsItAndBecomesNumeric) {
  Placed p(22, false);
  // The text is set before frame 1 runs. The script must keep it and only mark the clip numeric,
  // while a clip run without a preset text gets no text.
  set_digit_clip_text(p.g.game, p.clip, "7");
  run_pending_scripts(p.g.game);
  const DigitClip& digit = p.g.game.title.digit_clips.at(p.clip);
  EXPECT_TRUE(digit.numeric);
  EXPECT_EQ(digit.text, "7");
  EXPECT_FALSE(p.g.at(p.clip).playing);

  Placed fresh(22);
  EXPECT_TRUE(fresh.g.game.title.digit_clips.at(fresh.clip).numeric);
  EXPECT_FALSE(fresh.g.game.title.digit_clips.at(fresh.clip).text);
}

TEST(InlineSprites, TheLoaderBarRecordsItsMaskOrNaN) {
  Placed bar(24);
  EXPECT_EQ(bar.g.game.flow.loader_marks.at(bar.clip), test::LOADER_MASK_Y);
  EXPECT_FALSE(bar.g.at(bar.clip).playing);

  // Removing mask_mc before frame 1 runs leaves the bar nothing to measure, so its mark becomes
  // NaN instead of the mask's y.
  Placed bare(24, false);
  remove_instance(bare.g.game.display_list, bare.g.child(bare.clip, "mask_mc"));
  run_pending_scripts(bare.g.game);
  EXPECT_TRUE(std::isnan(bare.g.game.flow.loader_marks.at(bare.clip)));
}

TEST(InlineSprites, ARemovedLoaderBarLeavesNoMarkAndItsDigitsNoEntries) {
  Placed bar(24);
  const InstanceId digit = bar.g.child(bar.clip, "n1_mc");
  ASSERT_TRUE(bar.g.game.title.digit_clips.contains(digit));
  // Removing the bar must also drop the table entries of its descendants, such as the digit n1_mc,
  // and not only its own mark.
  remove_instance(bar.g.game.display_list, bar.clip);
  run_pending_scripts(bar.g.game);
  EXPECT_FALSE(bar.g.game.flow.loader_marks.contains(bar.clip));
  EXPECT_FALSE(bar.g.game.title.digit_clips.contains(digit));
}

TEST(InlineSprites, TheThreeDigitNumberShows001AndTheArrowAreaIsOneTarget) {
  Placed number(39);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"n1_mc", "0"}, {"n2_mc", "0"}, {"n3_mc", "1"}}) {
    const InstanceId digit = number.g.child(number.clip, name);
    EXPECT_EQ(number.g.game.title.digit_clips.at(digit).text, text) << name;
  }
  Placed area(54);
  EXPECT_TRUE(area.g.game.clip_runtime.arrow_cursor.contains(area.clip));
  EXPECT_TRUE(area.g.game.clip_runtime.mouse_enabled.contains(area.clip));
}

// Frames follow sprite 57's labels. Frame 2 ("standby") hides and stops the clip, and frame 24
// ("gotitle") and frame 40 ("again") show it even after a manual hide. Frame 41 carries no label
// and leaves visibility as it was.
TEST(InlineSprites, TheTransitionClipHidesAtStandbyAndShowsAtItsRuns) {
  Placed changer(57);
  EXPECT_TRUE(changer.g.at(changer.clip).visible);
  changer.go(2);
  EXPECT_FALSE(changer.g.at(changer.clip).visible);
  EXPECT_FALSE(changer.g.at(changer.clip).playing);
  changer.go(24);
  EXPECT_TRUE(changer.g.at(changer.clip).visible);
  changer.g.at(changer.clip).visible = false;
  changer.go(40);
  EXPECT_TRUE(changer.g.at(changer.clip).visible);
  changer.g.at(changer.clip).visible = false;
  changer.go(41);
  EXPECT_FALSE(changer.g.at(changer.clip).visible);
}

TEST(InlineSprites, TheMusicClipAttachesItsTunes) {
  Placed music(135);
  GameState& game = music.g.game;
  EXPECT_FALSE(music.g.at(music.clip).visible);
  EXPECT_FALSE(music.g.at(music.clip).playing);
  ASSERT_TRUE(game.sound.sound_objects.contains(music.clip));
  EXPECT_FALSE(game.sound.sound_objects.at(music.clip).export_name);
  EXPECT_FALSE(game.sound.sound_objects.at(music.clip).loop_offset);
  EXPECT_TRUE(game.audio.mixer->voices.empty());

  struct Step {
    uint16_t frame;
    std::string tune;
    double loop_offset;
    double volume;
    uint16_t sound_id;
  };
  // Frame 2 attaches bgm2 at volume 50 looping from 6.4, and frame 3 attaches bgm1 at volume 25
  // looping from 24. Two voices are owned after frame 3, so the bgm2 voice keeps playing.
  for (const Step& step : {Step{2, "bgm2", 6.4, 50, music.g.fillers.bgm2},
                           Step{3, "bgm1", 24.0, 25, music.g.fillers.bgm1}}) {
    music.go(step.frame);
    const SoundObject& object = game.sound.sound_objects.at(music.clip);
    EXPECT_EQ(object.export_name, step.tune);
    EXPECT_EQ(object.loop_offset, step.loop_offset);
    EXPECT_EQ(game.sound.volumes.at(test::instance_target(music.clip)), step.volume);
    ASSERT_FALSE(game.audio.mixer->voices.empty());
    EXPECT_EQ(game.audio.mixer->voices.back().sound_id, step.sound_id);
    EXPECT_EQ(voices_of(game, music.clip).size(), step.frame == 2 ? 1u : 2u);
  }
}

// Mixes until no voice is left, as the audio thread would.
void play_out(GameState& game) {
  std::vector<float> buffer(2 * 44100);
  // The 100-pass cap keeps a voice that never ends from hanging the test.
  for (int i = 0; i < 100 && !game.audio.mixer->voices.empty(); ++i) {
    mix_output_buffer(*game.audio.mixer, buffer);
  }
}

TEST(InlineSprites, TheMusicRestartsAtItsLoopPointUntilFrameOneDetachesIt) {
  // Without detach, the voice plays out, the next pump starts a new voice with a new id for the
  // loop, and so the tune keeps restarting. Going back to frame 1 first detaches the tune, so
  // nothing restarts.
  for (const bool detach : {false, true}) {
    Placed music(135);
    GameState& game = music.g.game;
    music.go(2);
    if (detach) music.go(1);
    ASSERT_EQ(game.audio.mixer->voices.size(), 1u);
    const VoiceId first = game.audio.mixer->voices[0].id;
    play_out(game);
    run_pending_scripts(game);
    if (detach) {
      EXPECT_TRUE(game.audio.mixer->voices.empty());
    } else {
      ASSERT_EQ(game.audio.mixer->voices.size(), 1u);
      EXPECT_NE(game.audio.mixer->voices[0].id, first);
    }
  }
}

TEST(InlineSprites, ASoundClipHidesAndThenStepsOnceWhenPlayed) {
  for (const uint16_t id : {313, 315}) {
    Placed sound(id);
    EXPECT_FALSE(sound.g.at(sound.clip).visible) << id;
    EXPECT_FALSE(sound.g.at(sound.clip).playing) << id;
    EXPECT_EQ(sound.g.at(sound.clip).current_frame, 1) << id;
    EXPECT_TRUE(sound.g.game.sound.sound_clips.contains(sound.clip)) << id;
    // "soundplay" is frame 2. Playing from there must step once to frame 3 and stop there.
    goto_label_and_play(sound.g.game, sound.clip, "soundplay");
    run_pending_scripts(sound.g.game);
    EXPECT_EQ(sound.g.at(sound.clip).current_frame, 3) << id;
    EXPECT_FALSE(sound.g.at(sound.clip).playing) << id;
  }
}

}  // namespace
}  // namespace velmora
