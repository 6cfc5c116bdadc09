#include "main/pad_input.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace velmora {
namespace {

// Four scripted pads; a pad without a state is not connected. Records every refresh and read,
// refreshes as the index -1.
struct ScriptedPads final : GamepadReader {
  std::array<std::optional<GamepadState>, GAMEPAD_SLOTS> pads;
  std::vector<int32_t> reads;
  void refresh() override { reads.push_back(-1); }
  std::optional<GamepadState> read(uint32_t index) override {
    reads.push_back(static_cast<int32_t>(index));
    return pads[index];
  }
};

GamepadSlots all_present() {
  return {};
}

TEST(PollGamepads, MapsButtonsAndStickDirectionsStrictlyBeyondTheThreshold) {
  struct Case {
    GamepadState pad;
    PadButtons expected;
  };
  const Case cases[] = {
      {{PAD_DPAD_UP, 0, 0}, {.up = true}},
      {{PAD_DPAD_DOWN, 0, 0}, {.down = true}},
      {{PAD_DPAD_LEFT, 0, 0}, {.left = true}},
      {{PAD_DPAD_RIGHT, 0, 0}, {.right = true}},
      {{PAD_A, 0, 0}, {.a = true}},
      {{PAD_B, 0, 0}, {.b = true}},
      {{PAD_START, 0, 0}, {.start = true}},
      {{PAD_BACK, 0, 0}, {.back = true}},
      {{0, 0, 15698}, {}},
      {{0, 0, 15699}, {.up = true}},
      {{0, 0, -15698}, {}},
      {{0, 0, -15699}, {.down = true}},
      {{0, 15699, 0}, {.right = true}},
      {{0, -15699, 0}, {.left = true}},
      {{0, 15698, -15698}, {}},
  };
  for (const Case& c : cases) {
    ScriptedPads reader;
    reader.pads[2] = c.pad;
    GamepadSlots slots = all_present();
    EXPECT_EQ(poll_gamepads(slots, reader), c.expected)
        << c.pad.buttons << " " << c.pad.left_x << " " << c.pad.left_y;
  }
}

TEST(PollGamepads, ConnectedPadsActAsOne) {
  ScriptedPads reader;
  reader.pads[0] = GamepadState{PAD_A, 0, 0};
  reader.pads[3] = GamepadState{PAD_B, 0, 20000};
  GamepadSlots slots = all_present();
  EXPECT_EQ(poll_gamepads(slots, reader), (PadButtons{.up = true, .a = true, .b = true}));
  // One refresh for the whole poll, before the reads (the next poll skips the absent pads).
  EXPECT_EQ(reader.reads, (std::vector<int32_t>{-1, 0, 1, 2, 3}));
  poll_gamepads(slots, reader);
  EXPECT_EQ(reader.reads, (std::vector<int32_t>{-1, 0, 1, 2, 3, -1, 0, 3}));
}

TEST(PollGamepads, AnAbsentPadIsSkippedFor120UpdatesAndPolledInThe121st) {
  ScriptedPads reader;
  reader.pads[0] = GamepadState{};
  GamepadSlots slots = all_present();
  poll_gamepads(slots, reader);
  EXPECT_EQ(slots[1], (GamepadSlot{1, PAD_RETRY_UPDATES}));
  EXPECT_EQ(slots[0], (GamepadSlot{0, 0}));

  reader.pads[1] = GamepadState{PAD_A, 0, 0};  // plugged in meanwhile
  for (uint32_t update = 1; update <= PAD_RETRY_UPDATES; ++update) {
    reader.reads.clear();
    EXPECT_FALSE(poll_gamepads(slots, reader).a) << update;
    EXPECT_EQ(reader.reads, (std::vector<int32_t>{-1, 0})) << update;
  }
  EXPECT_EQ(slots[1], (GamepadSlot{1, 0}));
  reader.reads.clear();
  EXPECT_TRUE(poll_gamepads(slots, reader).a);
  EXPECT_EQ(slots[1], (GamepadSlot{0, 0}));
  EXPECT_EQ(reader.reads, (std::vector<int32_t>{-1, 0, 1, 2, 3}));
  EXPECT_EQ(slots[2], (GamepadSlot{1, PAD_RETRY_UPDATES}));  // still absent: waits again
}

TEST(PollGamepads, APadUnpluggedWhileHeldGivesARelease) {
  ScriptedPads reader;
  reader.pads[0] = GamepadState{PAD_A, 0, 0};
  GamepadSlots slots = all_present();
  const PadButtons held = poll_gamepads(slots, reader);
  reader.pads[0].reset();
  const PadButtons gone = poll_gamepads(slots, reader);
  EXPECT_EQ(pad_actions(held, gone), (std::vector<PadAction>{PadAction::ConfirmRelease}));
}

TEST(PadActions, EdgesInTheirOrder) {
  using A = PadAction;
  struct Case {
    PadButtons old;
    PadButtons now;
    std::vector<PadAction> expected;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{},
       {.up = true, .down = true, .left = true, .right = true},
       {A::FocusUp, A::FocusDown, A::FocusLeft, A::FocusRight}},
      {{.up = true}, {.up = true}, {}},  // held, not pressed again
      {{}, {.a = true, .b = true}, {A::Confirm, A::Back}},
      {{.a = true}, {}, {A::ConfirmRelease}},
      {{.b = true}, {}, {}},
      {{}, {.start = true}, {}},  // pause waits for the release
      {{.start = true}, {}, {A::Pause}},
      {{.start = true, .back = true}, {.back = true}, {}},  // back held before: no pause
      {{}, {.start = true, .back = true}, {A::Quit}},
      {{.start = true}, {.a = true, .start = true, .back = true}, {A::Quit}},
      {{.start = true, .back = true}, {.a = true, .start = true, .back = true}, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pad_actions(cases[i].old, cases[i].now), cases[i].expected) << "case " << i;
  }
}

TEST(PadActions, TwoPadsHoldingAGiveOnePressAndNoReleaseUntilBothLetGo) {
  ScriptedPads reader;
  reader.pads[0] = GamepadState{PAD_A, 0, 0};
  reader.pads[1] = GamepadState{PAD_A, 0, 0};
  GamepadSlots slots = all_present();
  PadButtons old;
  PadButtons now = poll_gamepads(slots, reader);
  EXPECT_EQ(pad_actions(old, now), (std::vector<PadAction>{PadAction::Confirm}));
  reader.pads[0] = GamepadState{};
  old = now;
  now = poll_gamepads(slots, reader);
  EXPECT_TRUE(pad_actions(old, now).empty());
  reader.pads[1] = GamepadState{};
  old = now;
  now = poll_gamepads(slots, reader);
  EXPECT_EQ(pad_actions(old, now), (std::vector<PadAction>{PadAction::ConfirmRelease}));
}

}  // namespace
}  // namespace velmora
