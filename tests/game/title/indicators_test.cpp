/*
 * Tests the sound and quality indicators of the title screen, starting after 41 ticks. A button
 * action changes the setting, and a later tick swaps the visible sign and shatters a copy of the
 * old one. The copy holds two sprite pieces, each moved by its own enter-frame closure until the
 * copy is removed. Shatter copies take rotating depths under the indicator. A quality change waits
 * while the quality button is disabled, and quality_indicator_child maps each quality to its sign.
 */
#include "game/title/indicators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/flow/button_actions.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/title_section.h"

namespace velmora {
namespace {

using test::child_of;
using test::run_ticks;
using test::TitleGame;

TitleGame title_after_intro() {
  TitleGame t = test::title_game();
  run_ticks(t.game, 41);
  return t;
}

// The copy of a sign at the stored depth under the indicator, or 0.
InstanceId copy_at(const GameState& game, InstanceId indicator, int32_t depth) {
  const SpriteInstance* sprite = sprite_payload(game.display_list.slots, indicator);
  // 0 stands for "no copy" and is also returned when the indicator has no sprite payload.
  if (sprite == nullptr) return 0;
  const auto found = sprite->children.find(depth);
  return found == sprite->children.end() ? 0 : found->second;
}

// The sprite children of a copy: its falling pieces.
std::vector<InstanceId> sprite_children_of(const GameState& game, InstanceId copy) {
  std::vector<InstanceId> pieces;
  for (const InstanceId part : child_indices(game.display_list.slots, copy)) {
    // Only sprite children count as pieces; other parts of the copy are skipped.
    if (sprite_payload(game.display_list.slots, part) != nullptr) pieces.push_back(part);
  }
  return pieces;
}

TEST(SoundIndicator, TurningTheSoundOffShattersOnAndShowsOff) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "sound_mc");
  const InstanceId on = child_of(t.game, indicator, "on_mc");
  const InstanceId off = child_of(t.game, indicator, "off_mc");
  EXPECT_TRUE(test::slot(t.game, on).visible);
  EXPECT_FALSE(test::slot(t.game, off).visible);
  EXPECT_TRUE(t.game.title.sound_indicators.at(indicator).shown);

  // The copy's name is this clock value without its fraction, 98765.
  t.game.clock_ms = 98765.9;
  run_button_action(t.game, 80, t.title);
  run_pending_scripts(t.game);
  EXPECT_TRUE(test::slot(t.game, on).visible) << "the watcher reacts on the next tick";
  run_ticks(t.game, 1);
  EXPECT_EQ(test::slot(t.game, indicator).current_frame, 2) << "at \"change\"";
  EXPECT_TRUE(test::slot(t.game, indicator).playing);
  EXPECT_FALSE(test::slot(t.game, on).visible);
  EXPECT_TRUE(test::slot(t.game, off).visible);
  EXPECT_FALSE(t.game.title.sound_indicators.at(indicator).shown);

  // The first shatter of a fresh indicator puts its copy at depth 1.
  const InstanceId copy = copy_at(t.game, indicator, 1);
  ASSERT_NE(copy, 0u);
  const Instance& copied = test::slot(t.game, copy);
  EXPECT_EQ(copied.name, number_to_string(98765));
  EXPECT_EQ(copied.character_id, test::slot(t.game, on).character_id);
  EXPECT_EQ(copied.matrix, test::slot(t.game, on).matrix);
  EXPECT_EQ(copied.color_transform, test::SIGN_TINT) << "the copy keeps the sign's tint";
  EXPECT_TRUE(copied.script_transform);
  const std::vector<InstanceId> pieces = sprite_children_of(t.game, copy);
  ASSERT_EQ(pieces.size(), 2u);
  for (const InstanceId piece : pieces) {
    // Each falling piece gets its own enter-frame closure, which the removal of the copy later
    // purges.
    EXPECT_TRUE(t.game.clip_runtime.enter_frame_handlers.contains(piece));
  }

  // The piece at y 0 needs n * n / 3 >= 200: its 25th tick ends the copy. The other piece gets
  // there in the same tick and then runs on an instance already removed: it reads 0 and writes
  // nothing.
  run_ticks(t.game, 24);
  ASSERT_NE(occupied_slot(t.game.display_list.slots, copy), nullptr);
  // After 24 ticks the piece from y 0 has dropped 24 * 24 / 3 = 192, past 150 but short of 200.
  EXPECT_GT(test::slot(t.game, pieces[0]).matrix.ty, 150);
  run_ticks(t.game, 1);
  EXPECT_EQ(occupied_slot(t.game.display_list.slots, copy), nullptr);
  for (const InstanceId piece : pieces) {
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(piece));
  }
  // With the copy gone, the indicator rests on frame 3, stopped.
  EXPECT_EQ(test::slot(t.game, indicator).current_frame, 3);
  EXPECT_FALSE(test::slot(t.game, indicator).playing);
}

TEST(SoundIndicator, TurningTheSoundBackOnShattersOffAndShowsOn) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "sound_mc");
  const InstanceId on = child_of(t.game, indicator, "on_mc");
  const InstanceId off = child_of(t.game, indicator, "off_mc");
  run_button_action(t.game, 80, t.title);  // off
  run_pending_scripts(t.game);
  run_ticks(t.game, 1);
  // This second toggle comes while the first copy still falls, so the new copy takes depth 2
  // instead of replacing the first.
  run_button_action(t.game, 80, t.title);  // on again, before the pieces have landed
  run_pending_scripts(t.game);
  run_ticks(t.game, 1);
  EXPECT_TRUE(test::slot(t.game, on).visible);
  EXPECT_FALSE(test::slot(t.game, off).visible);
  EXPECT_TRUE(t.game.title.sound_indicators.at(indicator).shown);
  EXPECT_NE(copy_at(t.game, indicator, 1), 0u) << "the first copy still falls";
  const InstanceId copy = copy_at(t.game, indicator, 2);
  ASSERT_NE(copy, 0u);
  const Instance& copied = test::slot(t.game, copy);
  EXPECT_EQ(copied.matrix, test::slot(t.game, off).matrix) << "a copy of off_mc";
  EXPECT_EQ(copied.color_transform, test::SIGN_TINT);
}

TEST(ShatterPieces, SpreadFallSpinAndGrowTickByTick) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "sound_mc");
  constexpr uint64_t SEED = 777;
  // Seeding the game random makes the spins reproducible; a GameRandom with the same seed then
  // draws the same values below.
  t.game.game_random.state = SEED;
  shatter_clip(t.game, indicator, child_of(t.game, indicator, "on_mc"), false);
  const InstanceId copy = copy_at(t.game, indicator, 1);
  ASSERT_NE(copy, 0u);
  std::vector<InstanceId> pieces = sprite_children_of(t.game, copy);
  ASSERT_EQ(pieces.size(), 2u);
  // The pieces draw their spins in descending id order.
  std::ranges::sort(pieces, std::greater<>());
  GameRandom random{SEED};
  // spins[0] belongs to pieces[0], the higher id, because the pieces draw in descending id order.
  const double spins[] = {random.next_unit() * 20, random.next_unit() * 20};
  const auto home_of = [&](InstanceId piece) {
    // A piece's side is told by the sign of its x, which matches each piece with its home point.
    return test::slot(t.game, piece).matrix.tx < 0 ? test::SIGN_PIECE_A : test::SIGN_PIECE_B;
  };
  const Point homes[] = {home_of(pieces[0]), home_of(pieces[1])};
  // Distinct homes prove that the side test told the two pieces apart.
  ASSERT_NE(homes[0].x, homes[1].x);

  struct Step {
    int tick;
    double spread;  // 1 + n / 30, also the growth n / 30 + 1
    double drop;    // n * n / 3
  };
  // At tick 3 the spread is 1 + 3 / 30 = 1.1 and the drop is 3 * 3 / 3 = 3. At tick 24 they are
  // 1.8 and 192.
  const Step steps[] = {{1, 31.0 / 30, 1.0 / 3}, {3, 1.1, 3}, {15, 1.5, 75}, {24, 1.8, 192}};
  int ticks = 0;
  for (const Step& step : steps) {
    // Only the ticks between one step and the next are run, so the checks fall at ticks 1, 3, 15
    // and 24.
    run_ticks(t.game, step.tick - ticks);
    ticks = step.tick;
    for (size_t k = 0; k < 2; ++k) {
      const Instance& piece = test::slot(t.game, pieces[k]);
      EXPECT_NEAR(piece.matrix.tx, homes[k].x * step.spread, 0.05) << step.tick;
      EXPECT_NEAR(piece.matrix.ty, homes[k].y + step.drop, 0.05) << step.tick;
      const ScaleRotation triple = scale_rotation_of(t.game.display_list.slots, pieces[k]);
      EXPECT_NEAR(triple.xscale, 100 * step.spread, 1e-9) << step.tick;
      EXPECT_NEAR(triple.yscale, 100 * step.spread, 1e-9) << step.tick;
      // Compared as directions: the stored angle is wrapped into one turn.
      const double turned = spins[k] * step.tick * std::numbers::pi / 180;
      const double stored = triple.rotation * std::numbers::pi / 180;
      EXPECT_NEAR(std::cos(stored), std::cos(turned), 1e-9) << step.tick;
      EXPECT_NEAR(std::sin(stored), std::sin(turned), 1e-9) << step.tick;
    }
  }
}

TEST(SoundIndicator, ShatterDepthsCycleThroughAHundred) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "sound_mc");
  const InstanceId on = child_of(t.game, indicator, "on_mc");
  InstanceId first_copy = 0;
  std::vector<InstanceId> first_pieces;
  for (int k = 1; k <= 101; ++k) {
    // The clock names each copy after k, so the loop can find it.
    t.game.clock_ms = k;
    shatter_clip(t.game, indicator, on, false);
    // Depths run from 1 to 99, then 0 at k = 100, then 1 again at k = 101, where the new copy
    // replaces the first.
    const int32_t depth = k % 100;
    EXPECT_EQ(t.game.title.sound_indicators.at(indicator).shatter_depth, depth) << k;
    const InstanceId copy = copy_at(t.game, indicator, depth);
    ASSERT_NE(copy, 0u) << k;
    EXPECT_EQ(test::slot(t.game, copy).name, std::to_string(k));
    if (k == 1) {
      first_copy = copy;
      first_pieces = sprite_children_of(t.game, copy);
    }
  }
  EXPECT_EQ(occupied_slot(t.game.display_list.slots, first_copy), nullptr)
      << "the 101st replaced the first";
  // The purge of the replaced copy's pieces waits for the next pump pass.
  run_pending_scripts(t.game);
  ASSERT_EQ(first_pieces.size(), 2u);
  for (const InstanceId piece : first_pieces) {
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(piece))
        << "the replaced copy's pieces are purged";
  }
  EXPECT_FALSE(test::slot(t.game, on).visible);
}

TEST(SoundIndicator, AnIndicatorWithoutAnEntryShattersAtDepthOne) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "sound_mc");
  t.game.title.sound_indicators.clear();
  // Without an entry there is no depth to advance, so both shatters use depth 1 and the second
  // replaces the first; no entry is created.
  shatter_clip(t.game, indicator, child_of(t.game, indicator, "off_mc"), false);
  shatter_clip(t.game, indicator, child_of(t.game, indicator, "on_mc"), false);
  EXPECT_NE(copy_at(t.game, indicator, 1), 0u);
  EXPECT_EQ(copy_at(t.game, indicator, 2), 0u);
  EXPECT_TRUE(t.game.title.sound_indicators.empty());
}

TEST(QualityIndicator, AChangeWaitsWhileTheQualityButtonIsDisabled) {
  TitleGame t = title_after_intro();
  const InstanceId indicator = child_of(t.game, t.title, "quality_mc");
  const InstanceId button = child_of(t.game, t.title, "quality_btn");
  const InstanceId low = child_of(t.game, indicator, "l_mc");
  const InstanceId medium = child_of(t.game, indicator, "m_mc");
  EXPECT_TRUE(test::slot(t.game, medium).visible);
  EXPECT_FALSE(test::slot(t.game, low).visible);
  EXPECT_EQ(t.game.title.quality_indicators.at(indicator).button, button);

  // Disabling the quality button holds the indicator back, while the quality itself still changes.
  t.game.clip_runtime.disabled.insert(button);
  run_button_action(t.game, 108, t.title);  // MEDIUM -> LOW
  run_pending_scripts(t.game);
  EXPECT_EQ(t.game.quality, Quality::Low);
  run_ticks(t.game, 3);
  EXPECT_TRUE(test::slot(t.game, medium).visible);
  EXPECT_EQ(copy_at(t.game, indicator, 1), 0u);

  t.game.clip_runtime.disabled.erase(button);
  // One tick after the button is enabled, the indicator swaps signs and shatters the old one at
  // depth 1.
  run_ticks(t.game, 1);
  EXPECT_FALSE(test::slot(t.game, medium).visible);
  EXPECT_TRUE(test::slot(t.game, low).visible);
  EXPECT_NE(copy_at(t.game, indicator, 1), 0u);
  const QualityIndicator& entry = t.game.title.quality_indicators.at(indicator);
  EXPECT_EQ(entry.indicator, low);
  EXPECT_EQ(entry.shown, Quality::Low);
  EXPECT_EQ(entry.shatter_depth, 1);
  EXPECT_EQ(test::slot(t.game, indicator).current_frame, 2);
  EXPECT_TRUE(test::slot(t.game, indicator).playing);
  // The change run is one frame long: the indicator rests on frame 3.
  for (int k = 0; k < 3; ++k) {
    run_ticks(t.game, 1);
    EXPECT_EQ(test::slot(t.game, indicator).current_frame, 3) << k;
    EXPECT_FALSE(test::slot(t.game, indicator).playing) << k;
  }
}

TEST(QualityIndicator, SignsByQuality) {
  TitleGame t = test::title_game();
  const InstanceId indicator = child_of(t.game, t.title, "quality_mc");
  // Each quality maps to its sign child. A clip that is not a quality indicator, such as the
  // title, gives a false result.
  EXPECT_EQ(quality_indicator_child(t.game, indicator, Quality::Low),
            child_of(t.game, indicator, "l_mc"));
  EXPECT_EQ(quality_indicator_child(t.game, indicator, Quality::Medium),
            child_of(t.game, indicator, "m_mc"));
  EXPECT_EQ(quality_indicator_child(t.game, indicator, Quality::High),
            child_of(t.game, indicator, "h_mc"));
  EXPECT_FALSE(quality_indicator_child(t.game, t.title, Quality::High));
}

}  // namespace
}  // namespace velmora
