#include "game/flow/flow_state.h"

#include <gtest/gtest.h>

#include "game/title/title_state.h"

namespace velmora {
namespace {

constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

TEST(FlowStateForget, DropsTheLoaderMarkOfTheInstanceAndKeepsTheOthers) {
  FlowState flow;
  flow.root_label = "wait1";
  for (const InstanceId id : {GONE, KEPT}) flow.loader_marks[id] = 3;
  forget_instance(flow, GONE);
  EXPECT_FALSE(flow.loader_marks.contains(GONE));
  EXPECT_TRUE(flow.loader_marks.contains(KEPT));
  EXPECT_EQ(flow.root_label, "wait1");
}

TEST(TitleStateForget, DropsTheDigitClipOfTheInstanceAndKeepsTheOthers) {
  TitleState title;
  for (const InstanceId id : {GONE, KEPT}) title.digit_clips[id] = DigitClip{"5", true};
  forget_instance(title, GONE);
  EXPECT_FALSE(title.digit_clips.contains(GONE));
  EXPECT_TRUE(title.digit_clips.contains(KEPT));
}

}  // namespace
}  // namespace velmora
