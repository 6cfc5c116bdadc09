/*
 * Tests the root timeline's frame scripts by driving a FlowGame with tick_frame,
 * goto_label_and_play and run_root_frame_script, then reading GameState directly. The full movie
 * traces the root from the preloader through each wait label. The section movie isolates single
 * frames: what frame 7 reads from the settings store and clears, how loader pieces take their
 * random draws, how the loader mask follows its mark, and how selector frames act on the two
 * stored RootSelector codes. Every test or case builds its own FlowGame, so no state in memory
 * carries over between them.
 */
#include "game/flow/root_flow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/output.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/script_pump.h"
#include "support/flow_game.h"

namespace velmora {
namespace {

using test::FlowGame;

// Lists the ids that hold an enter-frame handler, in the map's own iteration order. Comparing that
// list with sprite_children therefore checks both which handlers exist and their order.
std::vector<InstanceId> enter_frame_ids(const GameState& game) {
  std::vector<InstanceId> ids;
  for (const auto& entry : game.clip_runtime.enter_frame_handlers) ids.push_back(entry.first);
  return ids;
}

// Keeps only the children that have a sprite payload, in the order child_indices yields them.
// Other payload kinds are dropped, so this list is the set that the loader's per-piece handlers
// are measured against.
std::vector<InstanceId> sprite_children(const GameState& game, InstanceId parent) {
  std::vector<InstanceId> ids;
  for (const InstanceId child : child_indices(game.display_list.slots, parent)) {
    if (sprite_payload(game.display_list.slots, child)) ids.push_back(child);
  }
  return ids;
}

// Yields nullopt when the clip has no digit_clips entry; otherwise it yields the entry's text
// exactly as stored.
std::optional<std::string> digit_text(const GameState& game, InstanceId clip) {
  const auto entry = game.title.digit_clips.find(clip);
  return entry != game.title.digit_clips.end() ? entry->second.text : std::nullopt;
}

TEST(RootFlow, TheFirstTickStartsThePreloaderAndTheBarReportsAfter) {
  // A voice and a root mouse-down handler are set up before the first tick, so the test can see
  // that the first root frame drops both.
  FlowGame g(test::full_game_movie());
  ASSERT_TRUE(
      start_sound(g.game.audio, *g.game.movie, g.fillers.bgm1, g.root(), 0, 1, nullptr, 1.0f));
  g.game.clip_runtime.mouse_down_handlers[g.root()] =
      InstanceClosure([](GameState&, InstanceId) { return false; });
  tick_frame(g.game);

  EXPECT_TRUE(g.game.audio.mixer->voices.empty());
  EXPECT_TRUE(take_finished_voices(*g.game.audio.mixer).empty());  // dropped, not finished
  EXPECT_FALSE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));
  EXPECT_EQ(g.at(g.root()).current_frame, 1);
  EXPECT_TRUE(g.at(g.root()).playing);

  const InstanceId load = g.child(g.root(), "load_mc");
  EXPECT_EQ(digit_text(g.game, g.child(load, "n1_mc")), "0");
  EXPECT_EQ(digit_text(g.game, g.child(load, "n2_mc")), "0");
  EXPECT_EQ(digit_text(g.game, g.child(load, "n3_mc")), "1");
  // The root's script ran before the bar's: no mark yet, so the mask stayed.
  const InstanceId mask = g.child(load, "mask_mc");
  EXPECT_EQ(g.at(mask).matrix.ty, test::LOADER_MASK_Y);
  EXPECT_FALSE(g.at(mask).script_transform);
  // The bar recorded its mark for a later pass of frame 1, while the mask itself was left
  // untouched on this tick.
  EXPECT_EQ(g.game.flow.loader_marks.at(load), test::LOADER_MASK_Y);
}

TEST(RootFlow, TheSecondTickRestsAtWait1WithTheLoaderClosures) {
  FlowGame g(test::full_game_movie());
  // A fixed seed lets the expected random state be rebuilt by replaying draws from a copy.
  g.game.game_random.state = 0x1234567;
  tick_frame(g.game);
  // The copy is taken after the first tick, so only the second tick's draws are counted against
  // it.
  GameRandom expected = g.game.game_random;
  tick_frame(g.game);

  EXPECT_EQ(g.at(g.root()).current_frame, 9);  // "wait1": frame 3's script was jumped over
  EXPECT_FALSE(g.at(g.root()).playing);
  EXPECT_EQ(g.game.flow.root_label, "wait1");
  EXPECT_EQ(g.game.flow.root_selectors,
            (std::array{RootSelector::FirstFrame, RootSelector::Title}));
  EXPECT_TRUE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));
  const InstanceId load2 = g.child(g.root(), "load2_mc");
  EXPECT_EQ(enter_frame_ids(g.game), sprite_children(g.game, load2));
  EXPECT_EQ(enter_frame_ids(g.game).size(), test::LOADER_PIECE_POSITIONS.size());
  // Each loader piece takes four draws. With N positions, the state must equal the snapshot
  // advanced by 4N next_unit calls, with no other draw in between.
  for (size_t i = 0; i < 4 * test::LOADER_PIECE_POSITIONS.size(); ++i) expected.next_unit();
  EXPECT_EQ(g.game.game_random.state, expected.state);
}

TEST(RootFlow, TheTitleFrameSavesAndRestsAtWait2AndTheGameFrameResets) {
  FlowGame g(test::full_game_movie());
  tick_frame(g.game);
  tick_frame(g.game);
  // The record is set just before the title frame, so the saved datarecord can only have come from
  // that frame's save.
  g.game.record = 12.5;
  goto_label_and_play(g.game, g.root(), "title");
  run_pending_scripts(g.game);

  EXPECT_EQ(g.game.transition_clip, g.child(g.root(), "changer_mc"));
  ASSERT_TRUE(std::filesystem::exists(g.settings_path()));
  // Reloading the written file must give the same sections as the store in memory, showing that
  // the save wrote everything.
  EXPECT_EQ(load_settings(g.settings_path()).sections, g.game.settings.sections);
  EXPECT_EQ(get_setting(g.game.settings, "stats", "datarecord"), SettingValue{12.5});
  EXPECT_EQ(g.at(g.root()).current_frame, 13);
  EXPECT_FALSE(g.at(g.root()).playing);
  EXPECT_EQ(g.game.flow.root_label, "wait2");
  EXPECT_EQ(g.game.flow.root_selectors, (std::array{RootSelector::FirstFrame, RootSelector::Game}));
  EXPECT_FALSE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));

  // The file is removed so that its reappearance (checked below) proves the game frame saves too.
  std::filesystem::remove(g.settings_path());
  // These values differ from what the game frame resets: vx, height and contact_armed must change
  // back, while slow_step must survive at 0.25.
  g.game.chara.flight.vx = 3;
  g.game.chara.flight.height = 7;
  g.game.chara.flight.contact_armed = false;
  g.game.chara.flight.slow_step = 0.25;
  goto_label_and_play(g.game, g.root(), "game");
  run_pending_scripts(g.game);

  const InstanceId main = g.child(g.root(), "main_mc");
  EXPECT_EQ(g.game.main_clip, main);
  EXPECT_EQ(g.at(main).current_frame, 1);  // "stop"
  EXPECT_FALSE(g.at(main).playing);
  EXPECT_EQ(g.game.chara.flight.vx, 0);
  EXPECT_EQ(g.game.chara.flight.height, 0.5);
  EXPECT_EQ(g.game.chara.flight.zoom, 100);
  EXPECT_TRUE(g.game.chara.flight.contact_armed);
  EXPECT_EQ(g.game.chara.flight.slow_step, 0.25);
  EXPECT_TRUE(std::filesystem::exists(g.settings_path()));
  EXPECT_EQ(g.at(g.root()).current_frame, 17);
  EXPECT_FALSE(g.at(g.root()).playing);
  EXPECT_EQ(g.game.flow.root_label, "wait3");
  EXPECT_EQ(g.game.flow.root_selectors, (std::array{RootSelector::Title, RootSelector::WaitLabel}));
}

TEST(RootFlow, FrameThreeRestsAtWait4) {
  FlowGame g(test::full_game_movie());
  tick_frame(g.game);
  // The handler is planted so that frame 3 can be seen to remove it.
  g.game.clip_runtime.mouse_down_handlers[g.root()] =
      InstanceClosure([](GameState&, InstanceId) { return false; });
  run_root_frame_script(g.game, g.root(), 3);
  EXPECT_EQ(g.game.flow.root_label, "wait4");
  EXPECT_EQ(g.game.flow.root_selectors,
            (std::array{RootSelector::WaitLabel, RootSelector::WaitLabel}));
  EXPECT_FALSE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));
  EXPECT_EQ(g.at(g.root()).current_frame, 5);
  EXPECT_FALSE(g.at(g.root()).playing);
}

// Absent optionals mean the key is never written to the store; the want_ fields are the values
// frame 7 must leave in the game.
struct SettingsCase {
  std::string name;
  std::optional<SettingValue> record;
  std::optional<SettingValue> quality;
  std::optional<SettingValue> sound;
  std::optional<SettingValue> meter;
  double want_record;
  Quality want_quality;
  double want_volume;
  double want_meter;
};

// Writes only present values, so an absent case leaves the key missing from the store rather than
// holding some default.
void put(SettingsStore& store, const std::string& section, const std::string& key,
         const std::optional<SettingValue>& value) {
  if (value) set_setting(store, section, key, *value);
}

TEST(RootFlow, FrameSevenReadsTheSettingsWhateverTheGameHeld) {
  // These cases show the reading rules. The record is kept only when it is a number, otherwise it
  // becomes 0. Quality becomes Low or High only for the exact strings "LOW" and "HIGH", otherwise
  // Medium. Sound keeps any number, including 0, otherwise 100. Meter keeps a number, otherwise 0.
  const std::vector<SettingsCase> cases{
      {"numbers", 12.5, std::string("LOW"), 40.0, 2.0, 12.5, Quality::Low, 40, 2},
      {"high", std::string("12.5"), std::string("HIGH"), std::nullopt, 1.0, 0, Quality::High, 100,
       1},
      {"lower case", std::nullopt, std::string("low"), 0.0, std::string("2"), 0, Quality::Medium, 0,
       0},
      {"number quality", 7.0, 2.0, std::string("40"), std::nullopt, 7, Quality::Medium, 100, 0},
      {"absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, Quality::Medium, 100,
       0},
  };
  for (const SettingsCase& c : cases) {
    FlowGame g(test::section_game_movie());
    // Every value is first set away from the result each case expects, so each expectation shows
    // that the store or its default won over what the game held.
    g.game.record = 99;
    g.game.quality = Quality::High;
    g.game.meter_setting = 1;
    set_sound_volume(g.game, test::global_target(), 7);
    put(g.game.settings, "stats", "datarecord", c.record);
    put(g.game.settings, "settings", "qualitysetting", c.quality);
    put(g.game.settings, "settings", "soundsetting", c.sound);
    put(g.game.settings, "settings", "metersetting", c.meter);
    run_root_frame_script(g.game, g.root(), 7);
    EXPECT_EQ(g.game.record, c.want_record) << c.name;
    EXPECT_EQ(g.game.quality, c.want_quality) << c.name;
    EXPECT_EQ(g.game.sound.volumes.at(test::global_target()), c.want_volume) << c.name;
    EXPECT_EQ(g.game.meter_setting, c.want_meter) << c.name;
  }
}

TEST(RootFlow, FrameSevenClearsTheFlightAndThePlayReferencesButNotTheSpecialKindOrTheMenu) {
  // Each field is given a non-default value, so the test can tell which ones frame 7 resets and
  // which it leaves alone.
  FlowGame g(test::section_game_movie());
  FlightState& flight = g.game.chara.flight;
  flight.vx = 4;
  flight.height = 3;
  flight.zoom = 80;
  flight.slow_step = 0.1;
  flight.launch_power = 9;
  flight.contact_armed = true;
  flight.hud_parity = true;
  flight.special_active = true;
  flight.special_kind = 2;
  flight.spawn_pool = {5, 6, 7};
  flight.last_spawn_number = 3;
  g.game.main_clip = 11;
  g.game.flyer_clip = 12;
  g.game.speed_clip = 13;
  g.game.menu_clip = 14;
  run_root_frame_script(g.game, g.root(), 7);
  EXPECT_EQ(flight.vx, 0);
  EXPECT_EQ(flight.height, 0);
  EXPECT_EQ(flight.zoom, 0);
  EXPECT_EQ(flight.slow_step, 0);
  EXPECT_EQ(flight.launch_power, 0);
  EXPECT_FALSE(flight.contact_armed);
  EXPECT_FALSE(flight.hud_parity);
  EXPECT_FALSE(flight.special_active);
  // special_kind keeps its value, as menu_clip does below, while the other play references are
  // cleared.
  EXPECT_EQ(flight.special_kind, 2);
  EXPECT_TRUE(flight.spawn_pool.empty());
  EXPECT_FALSE(flight.last_spawn_number);
  EXPECT_FALSE(g.game.main_clip);
  EXPECT_FALSE(g.game.flyer_clip);
  EXPECT_FALSE(g.game.speed_clip);
  EXPECT_EQ(g.game.menu_clip, InstanceId{14});
}

TEST(RootFlow, FrameSevenReachedTwiceReplacesTheClosuresAndReadsTheStoreAgain) {
  FlowGame g(test::section_game_movie());
  // load2_mc is placed at the root, and its scripts are run, so that frame 7 finds loader pieces
  // to give enter-frame handlers.
  const InstanceId load2 =
      test::place_named(g.game.display_list, g.root(), 1, g.fillers.load2, "load2_mc",
                        test::LOAD2_POSITION.x, test::LOAD2_POSITION.y);
  run_pending_scripts(g.game);
  set_setting(g.game.settings, "stats", "datarecord", 5.0);
  run_root_frame_script(g.game, g.root(), 7);
  const std::vector<InstanceId> pieces = sprite_children(g.game, load2);
  ASSERT_EQ(enter_frame_ids(g.game), pieces);
  EXPECT_EQ(g.game.record, 5);

  // Marks on the closures of the first pass, to see them dropped.
  auto piece_mark = std::make_shared<int>(0);
  auto root_mark = std::make_shared<int>(0);
  // Each weak_ptr expires only when the closure holding its shared_ptr is destroyed. Expiry after
  // the second pass therefore shows that the handlers were replaced, not kept.
  std::weak_ptr<int> piece_seen = piece_mark;
  std::weak_ptr<int> root_seen = root_mark;
  g.game.clip_runtime.enter_frame_handlers[pieces[0]] =
      InstanceClosure([mark = std::move(piece_mark)](GameState&, InstanceId) { return false; });
  g.game.clip_runtime.mouse_down_handlers[g.root()] =
      InstanceClosure([mark = std::move(root_mark)](GameState&, InstanceId) { return false; });
  set_setting(g.game.settings, "stats", "datarecord", 8.0);
  // The game's record is set away from the stored 8, so reading 8 afterwards shows that the store
  // was read again.
  g.game.record = 100;
  const GameRandom before = g.game.game_random;
  run_root_frame_script(g.game, g.root(), 7);

  EXPECT_TRUE(piece_seen.expired());
  EXPECT_TRUE(root_seen.expired());
  EXPECT_EQ(enter_frame_ids(g.game), pieces);
  EXPECT_TRUE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));
  EXPECT_EQ(g.game.record, 8);
  EXPECT_NE(g.game.game_random.state, before.state);  // new values for the pieces
}

TEST(RootFlow, LoaderPiecesAreTakenInIdOrderWithFourDrawsEach) {
  FlowGame g(test::section_game_movie());
  // A filler holds a rectangle, a graphic the builder must skip; ids ascend while depths descend.
  const InstanceId holder =
      test::place_named(g.game.display_list, g.root(), 1, g.fillers.loader_piece, "load2_mc");
  // The pieces are placed at decreasing depths, so the expected order follows creation order and
  // not depth.
  const std::vector<Point> places{{30, 4}, {-20, 9}, {5, -7}};
  std::vector<InstanceId> placed;
  int32_t depth = 10;
  for (const Point& p : places) {
    placed.push_back(test::place_named(g.game.display_list, holder, depth--, g.fillers.loader_piece,
                                       "", p.x, p.y));
  }
  Instance& holder_slot = g.at(holder);
  // The holder's offset, 100 and 50, is the lx and ly that every piece is built from.
  holder_slot.matrix.tx = 100;
  holder_slot.matrix.ty = 50;
  g.game.game_random.state = 99;
  GameRandom expected_random = g.game.game_random;

  const auto pieces = make_loader_pieces(g.game, holder);
  ASSERT_EQ(pieces.size(), places.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::array<double, 4> r{};
    // Four draws per piece, consumed piece by piece in id order. If the order were wrong, both the
    // ids and the values would mismatch.
    for (double& value : r) value = expected_random.next_unit();
    EXPECT_EQ(pieces[i].first, placed[i]);
    EXPECT_EQ(pieces[i].second, build_loader_piece(places[i].x, places[i].y, 100, 50, r)) << i;
  }
}

TEST(RootFlow, TheLoaderPieceBuilderFollowsItsFormulas) {
  struct Case {
    double px, py, lx, ly;
    std::array<double, 4> r;
    LoaderPiece want;
  };
  const double pi = 3.141592653589793;
  // Each case fixes all four draws, including the edge values 0 and 1, so the expected piece
  // follows from the formulas alone with no randomness.
  const std::vector<Case> cases{
      {-40,
       5,
       350,
       200,
       {0.3, 0.6, 0.25, 0.5},
       {20, -40, pi, 2, 20, 5, 7, 43, 43, -180, 245, -225, 97.5, 0}},
      {-200,
       -12,
       0,
       0,
       {0.99, 0, 1, 0.999},
       {20, -200, pi, -2, 20, -12, 14, 36, 36, -450, 675, 0, 306, 2}},
      {10, 0, 575, 300, {0, 1, 0, 0}, {20, 10, pi, 4, 20, 0, 0, 50, 50, 0, -5, -300, 0, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_loader_piece(c.px, c.py, c.lx, c.ly, c.r), c.want) << c.px;
  }
}

TEST(RootFlow, FrameOneMovesTheMaskUpByItsHeightFromTheMark) {
  struct Case {
    double mark;
    float yscale;
    float want;
  };
  // Taken together, the cases imply a mask 12 px tall at yscale 1. For example, 57.13 − 12 =
  // 45.13, which is cut to 45.1 at 1/20 px, and 40 − 12 × 2 = 16.
  const std::vector<Case> cases{
      {57.13, 1, 45.1f},   // 45.13 truncated to 1/20 px
      {-3.01, 1, -15.0f},  // toward zero
      {40, 2, 16.0f},      // the height under the mask's own matrix
  };
  for (const Case& c : cases) {
    FlowGame g(test::section_game_movie());
    const InstanceId load = test::place_named(g.game.display_list, g.root(), 1, 24, "load_mc");
    const InstanceId mask = g.child(load, "mask_mc");
    g.at(mask).matrix.d = c.yscale;
    g.game.flow.loader_marks[load] = c.mark;
    run_root_frame_script(g.game, g.root(), 1);
    EXPECT_FLOAT_EQ(g.at(mask).matrix.ty, c.want) << c.mark;
    EXPECT_TRUE(g.at(mask).script_transform);
  }
  FlowGame g(test::section_game_movie());
  const InstanceId load = test::place_named(g.game.display_list, g.root(), 1, 24, "load_mc");
  // With a NaN mark, frame 1 does not move the mask, which stays at LOADER_MASK_Y.
  g.game.flow.loader_marks[load] = std::numeric_limits<double>::quiet_NaN();
  run_root_frame_script(g.game, g.root(), 1);
  EXPECT_EQ(g.at(g.child(load, "mask_mc")).matrix.ty, test::LOADER_MASK_Y);
}

TEST(RootFlow, FrameFifteenWithoutMainMcStillResets) {
  // This movie has no main_mc, yet frame 15 still clears main_clip, zeroes distance, sets height
  // to 0.5, rests at wait3 and writes the settings file.
  FlowGame g(test::section_game_movie());
  g.game.main_clip = 3;
  g.game.chara.flight.distance = 40;
  run_root_frame_script(g.game, g.root(), 15);
  EXPECT_FALSE(g.game.main_clip);
  EXPECT_EQ(g.game.chara.flight.distance, 0);
  EXPECT_EQ(g.game.chara.flight.height, 0.5);
  EXPECT_EQ(g.game.flow.root_label, "wait3");
  EXPECT_TRUE(std::filesystem::exists(g.settings_path()));
}

TEST(RootFlow, SelectorFramesActOnTheCodesTheLastStateFrameSet) {
  struct Case {
    RootSelector code;
    std::string label;
    uint16_t want_frame;
    bool want_playing;
  };
  const std::vector<Case> cases{
      {RootSelector::None, "wait4", 8, true},
      {RootSelector::FirstFrame, "wait4", 1, false},
      {RootSelector::WaitLabel, "wait4", 5, false},
      {RootSelector::WaitLabel, "", 8, true},  // no such label: the root keeps playing
      {RootSelector::Title, "wait4", 11, false},
      {RootSelector::Game, "wait4", 15, false},
  };
  for (const uint16_t frame : {4, 6, 8, 10, 12, 14, 16, 18}) {
    // Frames 4, 8, 12 and 16 act on the first selector, and the others on the second. The unused
    // selector holds Game, so reading the wrong one would send the root to frame 15.
    const bool first = frame % 4 == 0;
    for (const Case& c : cases) {
      FlowGame g(test::full_game_movie());
      tick_frame(g.game);
      // The root is parked at frame 8, playing, with the script queue emptied, so any change of
      // frame comes from the script under test alone.
      goto_frame(g.game.display_list, g.root(), 8);
      g.game.display_list.script_queue.clear();
      g.game.flow.root_label = c.label;
      // The other selector holds a code that would move the root.
      g.game.flow.root_selectors =
          first ? std::array{c.code, RootSelector::Game} : std::array{RootSelector::Game, c.code};
      run_root_frame_script(g.game, g.root(), frame);
      EXPECT_EQ(g.at(g.root()).current_frame, c.want_frame) << frame << " " << int(c.code);
      EXPECT_EQ(g.at(g.root()).playing, c.want_playing) << frame << " " << int(c.code);
    }
  }
}

TEST(RootFlow, FramesWithoutAScriptDoNothing) {
  FlowGame g(test::full_game_movie());
  tick_frame(g.game);
  goto_frame(g.game.display_list, g.root(), 8);
  g.game.display_list.script_queue.clear();
  g.game.flow.root_selectors = {RootSelector::Game, RootSelector::Game};
  // Both selectors hold Game, so even a script that only read them would move the root. The root
  // staying at 8 with nothing queued shows these frames have no script.
  for (const uint16_t frame : {5, 9, 13, 17, 19}) run_root_frame_script(g.game, g.root(), frame);
  EXPECT_EQ(g.at(g.root()).current_frame, 8);
  EXPECT_TRUE(g.game.display_list.script_queue.empty());
}

}  // namespace
}  // namespace velmora
