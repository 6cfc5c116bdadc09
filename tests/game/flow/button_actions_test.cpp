/*
 * Tests the button actions and the settings snapshot on a small display tree. The movie adds three
 * sprites to the section movie, and Holders places parent_mc under the root with holder_mc inside
 * it. Each press calls run_button_action with holder_mc as the clicked clip, so actions reach the
 * parent, siblings or children from there. The checks read game state directly: stored settings,
 * sound volumes, mixer voices, pause flags, quality, clip frames and clip variables. They also
 * check whether the settings file exists, since most actions only change settings in memory.
 */
#include "game/flow/button_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/flow/settings_snapshot.h"
#include "game/script_pump.h"
#include "support/flow_game.h"

namespace velmora {
namespace {

using test::FlowGame;

constexpr uint16_t HOLDER = 3000;    // one empty frame
constexpr uint16_t LABELLED = 3001;  // "start", "normal" 2; "pause", "hide" 3
constexpr uint16_t PANEL = 3002;     // three empty frames

// Maps "start" and "normal" to frame 2 and "pause" and "hide" to frame 3, so a jump by any of
// these labels lands on a frame number a test can check. HOLDER has one frame, so on it a jump
// leaves the clip at frame 1.
test::GameMovie holder_movie() {
  test::GameMovie built = test::section_game_movie();
  add_character(built.movie, HOLDER, test::empty_sprite(1));
  Sprite labelled = test::empty_sprite(3);
  labelled.labels = {{"start", 2}, {"normal", 2}, {"pause", 3}, {"hide", 3}};
  add_character(built.movie, LABELLED, labelled);
  add_character(built.movie, PANEL, test::empty_sprite(3));
  return built;
}

// Every test gets root > parent_mc > holder_mc, both at depth 1. Both default to the one-frame
// HOLDER, so a test only sees frame changes on the clip it builds from LABELLED.
struct Holders {
  FlowGame g{holder_movie()};
  InstanceId parent = 0;
  InstanceId holder = 0;
  explicit Holders(uint16_t holder_id = HOLDER, uint16_t parent_id = HOLDER) {
    parent = test::place_named(g.game.display_list, g.root(), 1, parent_id, "parent_mc");
    holder = test::place_named(g.game.display_list, parent, 1, holder_id, "holder_mc");
  }
  InstanceId add(InstanceId under, int32_t depth, uint16_t id, const std::string& name) {
    return test::place_named(g.game.display_list, under, depth, id, name);
  }
  // The holder is passed as the clicked clip, so "parent" in an action means parent_mc and
  // "beside" means other children of parent_mc.
  void press(uint16_t button) { run_button_action(g.game, button, holder); }
  std::optional<SettingValue> stored(const std::string& section, const std::string& key) const {
    return get_setting(g.game.settings, section, key);
  }
};

// nullopt means the variable was never set on that clip, which the tests keep apart from any set
// text.
std::optional<std::string> variable(const GameState& game, InstanceId owner,
                                    const std::string& name) {
  const auto entry = game.clip_runtime.variables.find(VariableKey{owner, name});
  if (entry == game.clip_runtime.variables.end()) return std::nullopt;
  return entry->second;
}

// Counts every voice the clip owns, so a second start of the same music would show as 2, not 1.
size_t playing_voices_of(GameState& game, InstanceId owner) {
  size_t count = 0;
  for (const Voice& voice : game.audio.mixer->voices) count += voice.owner == owner ? 1 : 0;
  return count;
}

TEST(ButtonActions, AnIdWithoutAnActionDoesNothing) {
  // The ids sit next to ids that do have actions, plus 0 and the largest id. Holder, parent and
  // howto_mc all use LABELLED, so any action that found its target would move a frame.
  for (const uint16_t id : {0, 79, 81, 112, 447, 449, 464, 65535}) {
    Holders h(LABELLED, LABELLED);
    h.add(h.holder, 1, LABELLED, "howto_mc");
    // Runs the scripts queued by placing the clips, so the press is not mixed with their first
    // run.
    run_pending_scripts(h.g.game);
    h.press(id);
    EXPECT_TRUE(h.g.game.settings.sections.empty()) << id;
    EXPECT_TRUE(h.g.game.sound.volumes.empty()) << id;
    EXPECT_FALSE(h.g.game.clip_runtime.paused) << id;
    EXPECT_EQ(h.g.at(h.holder).current_frame, 1) << id;
    EXPECT_EQ(h.g.at(h.parent).current_frame, 1) << id;
    EXPECT_EQ(h.g.game.quality, Quality::Medium) << id;
  }
}

TEST(ButtonActions, SoundButtonsToggleTheGlobalSoundAndTheMusic) {
  struct Case {
    std::optional<double> before;
    double after;
  };
  // A volume that was never set counts as on and goes to 0. Only 0 goes to 100, so 50 also goes to
  // 0.
  const std::vector<Case> cases{{std::nullopt, 0}, {0, 100}, {50, 0}, {100, 0}};
  for (const uint16_t id : {80, 460}) {
    for (const Case& c : cases) {
      Holders h;
      // The title's music sits beside its button, the HUD's one level up.
      const InstanceId music = h.add(id == 80 ? h.holder : h.parent, 2, 135, "bgm_mc");
      run_pending_scripts(h.g.game);
      h.g.game.sound.sound_objects[music] = SoundObject{"bgm2", 6.4};
      start_sound_object(h.g.game, music, 0);
      // Keeps the first voice's id so a restart shows up as a new id rather than the old voice
      // left playing.
      const VoiceId before = h.g.game.audio.mixer->voices.at(0).id;
      if (c.before) set_sound_volume(h.g.game, test::global_target(), *c.before);

      h.press(id);

      EXPECT_EQ(h.g.game.sound.volumes.at(test::global_target()), c.after) << id;
      EXPECT_EQ(h.stored("settings", "soundsetting"), SettingValue{c.after}) << id;
      // The setting is kept in memory only; no press here writes the file.
      EXPECT_FALSE(std::filesystem::exists(h.g.settings_path())) << id;
      // The HUD's button shows its next step on its holder's label at once; the title's has none.
      const std::optional<std::string> label = variable(h.g.game, h.holder, "stxt");
      if (id == 460) {
        EXPECT_EQ(label, c.after == 0 ? "OFF > ON" : "ON > OFF") << id;
      } else {
        EXPECT_EQ(label, std::nullopt) << id;
      }
      if (c.after == 100) {
        ASSERT_EQ(playing_voices_of(h.g.game, music), 1u) << id;
        EXPECT_NE(h.g.game.audio.mixer->voices.at(0).id, before) << id;  // started again
      } else {
        EXPECT_EQ(playing_voices_of(h.g.game, music), 0u) << id;
      }
    }
  }
}

// With the root as the clicked clip there is no level above, so the volume still drops to 0 but
// the music keeps its voice.
TEST(ButtonActions, TheHudSoundButtonWithoutAParentHasNoMusicToStop) {
  FlowGame g(holder_movie());
  const InstanceId music = test::place_named(g.game.display_list, g.root(), 1, 135, "bgm_mc");
  run_pending_scripts(g.game);
  g.game.sound.sound_objects[music] = SoundObject{"bgm2", 6.4};
  start_sound_object(g.game, music, 0);
  run_button_action(g.game, 460, g.root());
  EXPECT_EQ(g.game.sound.volumes.at(test::global_target()), 0);
  EXPECT_EQ(playing_voices_of(g.game, music), 1u);
}

TEST(ButtonActions, QualityButtonsCycle) {
  struct Step {
    Quality from;
    Quality to;
    const char* hud_label;  // what the HUD's label offers next
  };
  // High goes to Medium, Medium to Low, and Low back to High. The HUD label names the step after
  // the new quality.
  const std::vector<Step> steps{{Quality::High, Quality::Medium, "MEDIUM > LOW"},
                                {Quality::Medium, Quality::Low, "LOW > HIGH"},
                                {Quality::Low, Quality::High, "HIGH > MEDIUM"}};
  for (const uint16_t id : {108, 456}) {
    for (const Step& step : steps) {
      Holders h;
      h.g.game.quality = step.from;
      h.press(id);
      EXPECT_EQ(h.g.game.quality, step.to) << id;
      EXPECT_EQ(h.stored("settings", "qualitysetting"),
                SettingValue{std::string(quality_text(step.to))})
          << id;
      const std::optional<std::string> label = variable(h.g.game, h.holder, "qtxt");
      if (id == 456) {
        EXPECT_EQ(label, step.hud_label) << id;
      } else {
        EXPECT_EQ(label, std::nullopt) << id;  // the title's indicator watches by itself
      }
    }
  }
}

TEST(ButtonActions, HowToOpensItsWindowAndStartPlaysTheHolder) {
  Holders h;
  // The window is stopped and hidden first, so the press must show it, send it to frame 2 and play
  // it.
  const InstanceId howto = h.add(h.holder, 1, LABELLED, "howto_mc");
  run_pending_scripts(h.g.game);
  stop_instance(h.g.game, howto);
  h.g.at(howto).visible = false;
  h.press(111);
  EXPECT_TRUE(h.g.at(howto).visible);
  EXPECT_EQ(h.g.at(howto).current_frame, 2);
  EXPECT_TRUE(h.g.at(howto).playing);

  Holders bare;
  bare.press(111);  // no window: nothing to open
  EXPECT_EQ(bare.g.at(bare.holder).current_frame, 1);

  // Here the holder itself is LABELLED, and 114 plays it from frame 2.
  Holders title(LABELLED);
  stop_instance(title.g.game, title.holder);
  title.press(114);
  EXPECT_EQ(title.g.at(title.holder).current_frame, 2);
  EXPECT_TRUE(title.g.at(title.holder).playing);
}

TEST(ButtonActions, ClearRecordActsOnlyOnARecordThatShows) {
  // 0.004 is left alone while 0.01 and infinity are cleared. A cleared record is set to 0, written
  // to the file, and best_mc is played.
  for (const double record : {0.004, 0.01, std::numeric_limits<double>::infinity()}) {
    Holders h;
    const InstanceId best = h.add(h.holder, 1, PANEL, "best_mc");
    run_pending_scripts(h.g.game);
    stop_instance(h.g.game, best);
    h.g.game.record = record;
    h.press(118);
    const bool cleared = record != 0.004;  // an infinite record from the file clears too
    EXPECT_EQ(h.g.game.record, cleared ? 0 : record);
    EXPECT_EQ(std::filesystem::exists(h.g.settings_path()), cleared);
    EXPECT_EQ(h.g.at(best).playing, cleared);
    if (cleared) {
      // Loads the file again to prove the 0 reached disk, not just memory.
      EXPECT_EQ(get_setting(load_settings(h.g.settings_path()), "stats", "datarecord"),
                SettingValue{0.0});
    } else {
      EXPECT_TRUE(h.g.game.settings.sections.empty());
    }
  }
}

TEST(ButtonActions, HowToCloseStopsThePanelsAndHidesTheWindow) {
  // The parent is LABELLED so its jump to "hide" lands on frame 3.
  Holders h(HOLDER, LABELLED);
  std::vector<InstanceId> panels;
  int32_t depth = 1;
  for (const char* name : {"about_mc", "aerial_mc", "chara_mc", "other_mc"}) {
    panels.push_back(h.add(h.holder, depth++, PANEL, name));
  }
  run_pending_scripts(h.g.game);
  // Each panel gets a handler that does nothing, so its removal can be seen; other_mc keeps both
  // its handler and its playing state.
  for (const InstanceId panel : panels) {
    h.g.game.clip_runtime.enter_frame_handlers[panel] =
        InstanceClosure([](GameState&, InstanceId) { return false; });
  }
  h.press(148);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(h.g.at(panels[i]).playing) << i;
    EXPECT_FALSE(h.g.game.clip_runtime.enter_frame_handlers.contains(panels[i])) << i;
  }
  EXPECT_TRUE(h.g.at(panels[3]).playing);
  EXPECT_TRUE(h.g.game.clip_runtime.enter_frame_handlers.contains(panels[3]));
  EXPECT_EQ(h.g.at(h.parent).current_frame, 3);  // "hide"
  EXPECT_TRUE(h.g.at(h.parent).playing);

  // The root has no parent: only the panels stop.
  FlowGame g(holder_movie());
  const InstanceId about = test::place_named(g.game.display_list, g.root(), 1, PANEL, "about_mc");
  run_pending_scripts(g.game);
  run_button_action(g.game, 148, g.root());
  EXPECT_FALSE(g.at(about).playing);
}

TEST(ButtonActions, TheMenuButtonOpensAndClosesTheMenu) {
  Holders h;
  // Set first so the press can be seen to clear it.
  h.g.game.hud.menu_any_hovered = true;
  h.press(441);
  EXPECT_TRUE(h.g.game.hud.menu_shown);
  EXPECT_FALSE(h.g.game.hud.menu_any_hovered);  // nothing is hovered
  h.press(441);
  EXPECT_FALSE(h.g.game.hud.menu_shown);
}

TEST(ButtonActions, AgainAndBackToTitlePauseTheGame) {
  for (const uint16_t id : {444, 463}) {
    Holders h;
    // main_mc under the root is the clip whose pause state the press records.
    const InstanceId pausable = h.add(h.g.root(), 5, 534, "main_mc");
    run_pending_scripts(h.g.game);
    // From the root there is no parent, so neither button pauses.
    run_button_action(h.g.game, id, h.g.root());  // no parent: nothing happens
    EXPECT_FALSE(h.g.game.clip_runtime.paused) << id;

    h.press(id);  // no transition clip: only the pause
    EXPECT_TRUE(h.g.game.clip_runtime.paused) << id;
    EXPECT_TRUE(h.g.game.clip_runtime.pause_states.at(pausable).paused) << id;
    EXPECT_FALSE(h.g.at(pausable).playing) << id;
  }
}

TEST(ButtonActions, ThePauseButtonTogglesThePauseAndShowsItOnTheHolder) {
  for (const bool stopped : {false, true}) {
    Holders h(LABELLED);
    // Whatever stopped flag the holder had is kept through both presses, while the frame goes to 3
    // ("pause") and back to 2 ("normal").
    h.g.game.clip_runtime.pause_states[h.holder] = PauseState{false, stopped};
    h.press(448);
    EXPECT_TRUE(h.g.game.clip_runtime.paused);
    EXPECT_EQ(h.g.at(h.holder).current_frame, 3);
    EXPECT_FALSE(h.g.at(h.holder).playing);
    EXPECT_EQ(h.g.game.clip_runtime.pause_states.at(h.holder).stopped, stopped);
    h.press(448);
    EXPECT_FALSE(h.g.game.clip_runtime.paused);
    EXPECT_EQ(h.g.at(h.holder).current_frame, 2);
    EXPECT_FALSE(h.g.at(h.holder).playing);
    EXPECT_EQ(h.g.game.clip_runtime.pause_states.at(h.holder).stopped, stopped);
  }
  // On the one-frame holder the frame stays 1, but the game still pauses and resumes.
  Holders bare;
  bare.press(448);
  EXPECT_TRUE(bare.g.game.clip_runtime.paused);
  EXPECT_EQ(bare.g.at(bare.holder).current_frame, 1);
  bare.press(448);
  EXPECT_FALSE(bare.g.game.clip_runtime.paused);
}

TEST(ButtonActions, TheMeterButtonCyclesTheModeByRemainder) {
  // Each press adds 1 and wraps by the remainder of 3, keeping any fraction: 2.5 + 1 = 3.5 wraps
  // to 0.5, then 1.5, then 2.5. Whole values run 0, 1, 2, 0.
  const std::vector<std::vector<double>> runs{{2.5, 0.5, 1.5, 2.5}, {0, 1, 2, 0}};
  // The meter shows the arrow of its mode: the whole part of the setting.
  const char* const arrows[] = {"rightarrow_mc", "uparrow_mc", "movearrow_mc"};
  for (const std::vector<double>& run : runs) {
    Holders h;
    // The meter sits beside the holder under parent_mc, with one child per mode at depths 1 to 3.
    const InstanceId meter = h.add(h.parent, 2, HOLDER, "speed_mc");
    std::vector<InstanceId> arrow_ids;
    for (int32_t k = 0; k < 3; ++k) arrow_ids.push_back(h.add(meter, k + 1, HOLDER, arrows[k]));
    run_pending_scripts(h.g.game);
    h.g.game.meter_setting = run[0];
    for (size_t i = 1; i < run.size(); ++i) {
      h.press(452);
      EXPECT_EQ(h.g.game.meter_setting, run[i]);
      EXPECT_EQ(h.stored("settings", "metersetting"), SettingValue{run[i]});
      const size_t mode = static_cast<size_t>(run[i]);
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(h.g.at(arrow_ids[k]).visible, k == mode) << arrows[k] << " at " << run[i];
      }
    }
  }
  // Without speed_mc the press changes nothing, not even the stored setting.
  Holders bare;
  bare.g.game.meter_setting = 1;
  bare.press(452);  // no "speed_mc" beside the holder
  EXPECT_EQ(bare.g.game.meter_setting, 1);
  EXPECT_TRUE(bare.g.game.settings.sections.empty());
}

TEST(SettingsSnapshot, CopiesTheSixKeys) {
  struct Case {
    bool borderless;
    std::optional<double> volume;
    std::string display;
    double sound;
  };
  // The first case leaves the volume unset, which is written as 100, and is windowed. The second
  // writes the set volume and "borderless".
  for (const Case& c :
       {Case{false, std::nullopt, "window", 100}, Case{true, 40.0, "borderless", 40}}) {
    FlowGame g(holder_movie());
    g.game.record = 123.25;
    g.game.quality = Quality::Low;
    g.game.meter_setting = 2;
    g.game.borderless = c.borderless;
    if (c.volume) set_sound_volume(g.game, test::global_target(), *c.volume);
    // A section the snapshot does not own, set to check that it survives next to the rebuilt ones.
    set_setting(g.game.settings, "assets", "checked", std::string("1:2"));
    save_snapshot(g.game);
    // "stats" holds a fixed data version and the record, and "settings" holds four keys, which
    // with the two in "stats" make six. Quality is written as its text and the meter setting as a
    // number.
    const SettingsSections want{
        {"assets", {{"checked", std::string("1:2")}}},
        {"stats", {{"dataversion", 1.08}, {"datarecord", 123.25}}},
        {"settings",
         {{"qualitysetting", std::string("LOW")},
          {"displaysetting", c.display},
          {"soundsetting", c.sound},
          {"metersetting", 2.0}}},
    };
    EXPECT_EQ(g.game.settings.sections, want);
    // The snapshot only fills the settings in memory; no file appears.
    EXPECT_FALSE(std::filesystem::exists(g.settings_path()));
  }
}

}  // namespace
}  // namespace velmora
