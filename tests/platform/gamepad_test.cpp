// The system gamepad reader on SDL's virtual controllers: pads plugged in after the start, their
// buttons and left stick in the XInput style, pads by player index, and pads unplugged and
// plugged in again. Each read follows a refresh, as the game's poll does. Every test runs alone
// and again with another idle pad plugged in before its own, as a real pad on the machine would
// be: the test's pads are read at the player indices SDL gave them.
#include "platform/gamepad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>

#include "support/virtual_pad.h"

namespace velmora {
namespace {

using Reads = std::array<std::optional<GamepadState>, GAMEPAD_SLOTS>;

// One poll of the game: a refresh, then every player index in order.
Reads poll(GamepadReader& reader) {
  Reads reads;
  reader.refresh();
  for (uint32_t index = 0; index < GAMEPAD_SLOTS; ++index) reads[index] = reader.read(index);
  return reads;
}

std::string describe(const GamepadState& state) {
  std::ostringstream out;
  out << "buttons 0x" << std::hex << state.buttons << std::dec << ", stick " << state.left_x << ", "
      << state.left_y;
  return out.str();
}

::testing::AssertionResult reads_as(const std::optional<GamepadState>& read,
                                    const GamepadState& expected) {
  if (!read) return ::testing::AssertionFailure() << "no pad";
  if (read->buttons == expected.buttons && read->left_x == expected.left_x &&
      read->left_y == expected.left_y) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << describe(*read) << "; expected " << describe(expected);
}

class SystemGamepadTest : public ::testing::TestWithParam<test::OtherPads> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(subsystem.ok());
    if (GetParam() == test::OtherPads::OneIdle) other.emplace();
    before = poll(reader);
    if (other) {
      // The lowest index free, 0 unless a real pad is plugged in too.
      const int index = other->player_index();
      ASSERT_TRUE(index >= 0 && index < static_cast<int>(GAMEPAD_SLOTS)) << index;
      EXPECT_TRUE(reads_as(before[index], GamepadState{}));
    }
  }

  // The player index of one of the test's pads: one the reader asks for, free before the test.
  uint32_t index_of(const test::VirtualPad& pad) {
    const int index = pad.player_index();
    if (index < 0 || index >= static_cast<int>(GAMEPAD_SLOTS) || before[index]) {
      ADD_FAILURE() << "the test's pad got player index " << index;
      return 0;
    }
    return static_cast<uint32_t>(index);
  }

  // Every index but the test's own pads reads a pad exactly where one was before them.
  void expect_rest_as_before(const Reads& reads, std::initializer_list<uint32_t> own) const {
    for (uint32_t index = 0; index < GAMEPAD_SLOTS; ++index) {
      if (std::find(own.begin(), own.end(), index) != own.end()) continue;
      EXPECT_EQ(reads[index].has_value(), before[index].has_value()) << index;
    }
  }

  test::ControllerSubsystem subsystem;
  GamepadReader& reader = system_gamepad_reader();
  std::optional<test::VirtualPad> other;  // after the subsystem: unplugged before it quits
  Reads before;
};

INSTANTIATE_TEST_SUITE_P(, SystemGamepadTest,
                         ::testing::Values(test::OtherPads::None, test::OtherPads::OneIdle),
                         [](const auto& info) { return test::name_of(info.param); });

TEST_P(SystemGamepadTest, APadPluggedInAfterTheStartIsRead) {
  test::VirtualPad pad;
  const uint32_t index = index_of(pad);
  const Reads reads = poll(reader);
  EXPECT_TRUE(reads_as(reads[index], GamepadState{}));
  expect_rest_as_before(reads, {index});
}

TEST_P(SystemGamepadTest, EachButtonReadsAsItsBitAndOnlyWhileHeld) {
  struct Case {
    SDL_GameControllerButton button;
    uint16_t bit;  // 0: the button has no place in the XInput word we keep
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, PAD_START},
      {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
      {SDL_CONTROLLER_BUTTON_A, PAD_A},
      {SDL_CONTROLLER_BUTTON_B, PAD_B},
      {SDL_CONTROLLER_BUTTON_X, 0},
      {SDL_CONTROLLER_BUTTON_Y, 0},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0},
  };
  test::VirtualPad pad;
  const uint32_t index = index_of(pad);
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    pad.set_button(c.button, true);
    EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{c.bit, 0, 0}));
    pad.set_button(c.button, false);
    EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{}));
  }
  // Held together, they read together.
  pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
  pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  pad.set_button(SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{PAD_A | PAD_DPAD_LEFT | PAD_BACK, 0, 0}));
}

TEST_P(SystemGamepadTest, TheLeftStickReadsWithUpPositive) {
  struct Case {
    Sint16 sdl_x, sdl_y;  // as SDL has them: y points down
    int16_t left_x, left_y;
  };
  const Case cases[] = {
      {0, 0, 0, 0},                   // at rest
      {32767, 0, 32767, 0},           // fully right
      {-32768, 0, -32768, 0},         // fully left
      {0, -32768, 0, 32767},          // fully up: one more than XInput can hold
      {0, 32767, 0, -32767},          // fully down
      {0, -15699, 0, 15699},          // up, just beyond the game's threshold
      {12000, 20000, 12000, -20000},  // down and right
      {-700, -1, -700, 1},            // barely up and left
  };
  test::VirtualPad pad;
  const uint32_t index = index_of(pad);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SDL " << c.sdl_x << ", " << c.sdl_y);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, c.sdl_x);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, c.sdl_y);
    EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{0, c.left_x, c.left_y}));
  }
  // The right stick is not the left one.
  pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 30000);
  pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTY, -30000);
  EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{}));
}

TEST_P(SystemGamepadTest, ASecondPadReadsAtItsOwnIndex) {
  test::VirtualPad first;
  test::VirtualPad second;
  const uint32_t first_index = index_of(first);
  const uint32_t second_index = index_of(second);
  EXPECT_NE(first_index, second_index);
  first.set_button(SDL_CONTROLLER_BUTTON_B, true);
  second.set_button(SDL_CONTROLLER_BUTTON_A, true);
  second.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
  const Reads reads = poll(reader);
  EXPECT_TRUE(reads_as(reads[first_index], GamepadState{PAD_B, 0, 0}));
  EXPECT_TRUE(reads_as(reads[second_index], GamepadState{PAD_A, -20000, 0}));
  expect_rest_as_before(reads, {first_index, second_index});
}

TEST_P(SystemGamepadTest, AnUnpluggedPadReadsAsNoneAndIsReadAgainOncePluggedIn) {
  test::VirtualPad pad;
  pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(reads_as(poll(reader)[index_of(pad)], GamepadState{PAD_A, 0, 0}));
  const SDL_JoystickID gone = pad.instance_id();

  pad.unplug();  // while A is held
  expect_rest_as_before(poll(reader), {});
  // The reader let go of it: nothing holds the gone pad open.
  EXPECT_EQ(SDL_GameControllerFromInstanceID(gone), nullptr);

  pad.plug_in();
  pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  const uint32_t index = index_of(pad);
  EXPECT_TRUE(reads_as(poll(reader)[index], GamepadState{PAD_DPAD_RIGHT, 0, 0}));
  // And again, now that the first pad of the run is long gone.
  pad.unplug();
  expect_rest_as_before(poll(reader), {});
  pad.plug_in();
  EXPECT_TRUE(reads_as(poll(reader)[index_of(pad)], GamepadState{}));
}

TEST_P(SystemGamepadTest, TheFirstPadUnpluggedLeavesTheSecondAtItsIndex) {
  test::VirtualPad first;
  test::VirtualPad second;
  const uint32_t first_index = index_of(first);
  const uint32_t second_index = index_of(second);
  second.set_button(SDL_CONTROLLER_BUTTON_START, true);
  poll(reader);
  first.unplug();
  Reads reads = poll(reader);
  EXPECT_TRUE(reads_as(reads[second_index], GamepadState{PAD_START, 0, 0}));
  expect_rest_as_before(reads, {second_index});
  // A pad plugged in then takes the free index.
  first.plug_in();
  EXPECT_EQ(first.player_index(), static_cast<int>(first_index));
  first.set_button(SDL_CONTROLLER_BUTTON_B, true);
  reads = poll(reader);
  EXPECT_TRUE(reads_as(reads[first_index], GamepadState{PAD_B, 0, 0}));
  EXPECT_TRUE(reads_as(reads[second_index], GamepadState{PAD_START, 0, 0}));
  expect_rest_as_before(reads, {first_index, second_index});
}

}  // namespace
}  // namespace velmora
