/*
 * Checks that forget_instance, given a flow state or a title state, removes the entries keyed by
 * one instance id from every per-instance table. It must keep the entries of other ids and the
 * plain fields. Each test fills every table for two ids and forgets one. It then records, per
 * table, whether each id is still present, so a failure message names the table.
 */
#include "game/flow/flow_state.h"

#include <gtest/gtest.h>

#include "game/title/title_state.h"

namespace velmora {
namespace {

// Any two distinct ids will do: one is forgotten, and the other shows that the removal is limited
// to the forgotten id.
constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

TEST(FlowStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  FlowState flow;
  flow.root_label = "wait1";
  for (const InstanceId id : {GONE, KEPT}) {
    flow.loader_marks[id] = 3;
    flow.fade_targets[id] = SoundTarget{SoundTarget::Instance{id}};
  }
  forget_instance(flow, GONE);
  // Presence is read only after forget_instance has run, so each row shows the state the call left
  // behind.
  const struct {
    const char* table;
    bool has_gone;
    bool has_kept;
  } tables[] = {
      {"loader_marks", flow.loader_marks.contains(GONE), flow.loader_marks.contains(KEPT)},
      {"fade_targets", flow.fade_targets.contains(GONE), flow.fade_targets.contains(KEPT)},
  };
  for (const auto& t : tables) {
    EXPECT_FALSE(t.has_gone) << t.table;
    EXPECT_TRUE(t.has_kept) << t.table;
  }
  // root_label is not keyed by instance, so forgetting one must leave it as set above.
  EXPECT_EQ(flow.root_label, "wait1");
}

TEST(TitleStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  TitleState title;
  title.title_anim_frame = 12;
  for (const InstanceId id : {GONE, KEPT}) {
    title.digit_clips[id] = DigitClip{"5", true};
    title.quality_indicators[id] = QualityIndicator{id, id, Quality::High, 3};
    title.sound_indicators[id] = SoundIndicator{4, false};
    title.iris_steps[id] = 9;
    // operator[] creates the panel group entry, so setting one field is enough to make the key
    // present.
    title.panel_groups[id].selected = id;
  }
  forget_instance(title, GONE);
  const struct {
    const char* table;
    bool has_gone;
    bool has_kept;
  } tables[] = {
      {"digit_clips", title.digit_clips.contains(GONE), title.digit_clips.contains(KEPT)},
      {"quality_indicators", title.quality_indicators.contains(GONE),
       title.quality_indicators.contains(KEPT)},
      {"sound_indicators", title.sound_indicators.contains(GONE),
       title.sound_indicators.contains(KEPT)},
      {"iris_steps", title.iris_steps.contains(GONE), title.iris_steps.contains(KEPT)},
      {"panel_groups", title.panel_groups.contains(GONE), title.panel_groups.contains(KEPT)},
  };
  for (const auto& t : tables) {
    EXPECT_FALSE(t.has_gone) << t.table;
    EXPECT_TRUE(t.has_kept) << t.table;
  }
  // Like root_label above, this plain field must survive the forget.
  EXPECT_EQ(title.title_anim_frame, 12);
}

}  // namespace
}  // namespace velmora
