/*
 * Checks the gamepad path from reads to game effects. poll_gamepads refreshes the reader once,
 * reads each slot that is not waiting out a retry, and ORs the connected pads into one PadButtons,
 * with the left stick past its threshold counting as a direction. pad_actions turns the change
 * between two PadButtons into ordered actions. Two fixtures then drive a whole Stage, one through
 * poll_and_act_on_gamepads and one through Stage::update, to show focus, hover, press, click,
 * pause and quit on placed buttons.
 */
#include "main/pad_input.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/as2/clip_services.h"
#include "game/input/pointer.h"
#include "game/sprite_ids.h"
#include "main/stage.h"
#include "platform/gamepad.h"
#include "support/fake_backend.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/still_clock.h"

namespace velmora {
namespace {

// Four scripted pads; a pad without a state is not connected. Records every refresh and read,
// refreshes as the index -1.
struct ScriptedPads final : GamepadReader {
  // Indexed by slot. An empty optional is a disconnected pad, so tests unplug with reset and plug
  // in by assigning a state.
  std::array<std::optional<GamepadState>, GAMEPAD_SLOTS> pads;
  // The call log the tests compare: the slot index for each read, −1 for each refresh.
  std::vector<int32_t> reads;
  void refresh() override { reads.push_back(-1); }
  std::optional<GamepadState> read(uint32_t index) override {
    reads.push_back(static_cast<int32_t>(index));
    return pads[index];
  }
};

// Default slots, all of which the first poll reads. The caller keeps them across polls because
// they carry each absent pad's retry countdown.
GamepadSlots all_present() {
  return {};
}

// Only slot 2 is connected, so each result comes from one pad. The stick threshold lies between
// 15698 and 15699 either way; positive left_y is up and positive left_x is right, and the last
// case sits just under it on both axes.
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
    // Fresh slots for each case, so the countdowns the absent slots 0, 1 and 3 start in one case
    // do not carry into the next.
    GamepadSlots slots = all_present();
    EXPECT_EQ(poll_gamepads(slots, reader), c.expected)
        << c.pad.buttons << " " << c.pad.left_x << " " << c.pad.left_y;
  }
}

// Pad 0 gives A, and pad 3 gives B with its stick at 20000 pointing up; together they make one
// PadButtons. Pads 1 and 2 are absent, so the second poll reads only 0 and 3.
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

// After the first poll the absent pads 1 to 3 wait as {1, PAD_RETRY_UPDATES}, while pad 0,
// answering with an empty state, stays {0, 0}. The pad plugged into slot 1 goes unseen for those
// updates while its countdown falls to {1, 0}. The next poll reads every slot, finds it and clears
// its slot, and pad 2, still absent, starts waiting again.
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

// A read that finds no pad counts as all buttons up, so an A held before the unplug ends with
// ConfirmRelease.
TEST(PollGamepads, APadUnpluggedWhileHeldGivesARelease) {
  ScriptedPads reader;
  reader.pads[0] = GamepadState{PAD_A, 0, 0};
  GamepadSlots slots = all_present();
  const PadButtons held = poll_gamepads(slots, reader);
  reader.pads[0].reset();
  const PadButtons gone = poll_gamepads(slots, reader);
  EXPECT_EQ(pad_actions(held, gone), (std::vector<PadAction>{PadAction::ConfirmRelease}));
}

// Directions, A and B act on their press edge in the order up, down, left, right, Confirm, Back,
// and only A gives a release action. Start gives Pause on its release, but not while back is held.
// The poll in which start and back first become held together gives Quit alone, dropping A's
// press, and while both stay held a new A press gives nothing.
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

// Because the pads are ORed, A stays held when pad 0 lets go. There is no new press and no release
// until pad 1 lets go too.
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

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t BUTTON = 701;  // shows and hits the square in every state; no action
constexpr uint16_t HOLDER = 702;  // an empty one-frame sprite
constexpr uint16_t MENU = 703;    // "normal" 1, "pause" 2
constexpr uint16_t HOWTO = 704;   // "hide" 3

// Counts calls of stage.quit_loop. SetUp resets it, so each test starts from zero.
int g_quits = 0;

// A Stage whose pads are scripted, with the title's how-to window open, the HUD's menu holding
// its pause button at the top left and a plain button lower right; the window shows the stage
// one to one.
class PadStageTest : public ::testing::Test {
 protected:
  // The pause button's square covers 10..20 on both axes and the other button's covers 50..60, so
  // the pause button is the top-left candidate and a mouse at (55, 55) rests on the other.
  // menu_clip and pause_slot name the instances the pause action works on: the menu goes to its
  // "pause" frame 2 when paused and back to "normal" frame 1 when unpaused.
  void SetUp() override {
    Movie movie = test::game_movie();
    add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
    add_character(movie, BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
    add_character(movie, PAUSE_BUTTON_ID, test::button({test::button_record(SQUARE, 1, 0xF)}));
    add_character(movie, HOLDER, test::empty_sprite(1));
    Sprite menu_sprite = test::empty_sprite(3);
    menu_sprite.labels = {{"normal", 1}, {"pause", 2}};
    add_character(movie, MENU, std::move(menu_sprite));
    Sprite howto_sprite = test::empty_sprite(3);
    howto_sprite.labels = {{"hide", 3}};
    add_character(movie, HOWTO, std::move(howto_sprite));
    stage = new_stage(test::share(std::move(movie)), SettingsStore{});
    auto backend = std::make_unique<test::FakeBackend>();
    backend->drawable = {100, 100};
    stage.gfx = std::move(backend);
    stage.gamepad_reader = &pads;
    // Pad 0 is connected from the start with nothing held. hold() writes into this optional, so it
    // must stay engaged.
    pads.pads[0] = GamepadState{};
    g_quits = 0;
    stage.quit_loop = [] { ++g_quits; };

    GameState& game = stage.game;
    const InstanceId title = test::place(game, 0, 1, HOLDER, "title_mc");
    howto = test::place(game, title, 1, HOWTO, "howto_mc");
    test::place(game, howto, 1, HOLDER, "panel_mc");
    menu = test::place(game, 0, 2, MENU, "menu_mc");
    pause = test::place(game, menu, 1, PAUSE_BUTTON_ID, "pause_btn");
    game.display_list.slots[pause]->matrix = Matrix{1, 0, 0, 1, 10, 10};
    game.menu_clip = menu;
    game.pause_slot = pause;
    other = test::place(game, 0, 3, BUTTON);
    game.display_list.slots[other]->matrix = Matrix{1, 0, 0, 1, 50, 50};
    MouseSlots& slots = mouse_slots_of(game, other);
    // Hover changes on the other button are logged, so a test can tell whether focus or the
    // pointer ever moved over it.
    slots.rollover = InstanceClosure([this](GameState&, InstanceId) {
      log.push_back("other over");
      return false;
    });
    slots.rollout = InstanceClosure([this](GameState&, InstanceId) {
      log.push_back("other out");
      return false;
    });
  }
  // One poll with pad 0 holding these buttons.
  void hold(uint16_t buttons) {
    pads.pads[0]->buttons = buttons;
    poll_and_act_on_gamepads(stage);
  }
  const Instance& slot(InstanceId id) const { return *stage.game.display_list.slots[id]; }

  ScriptedPads pads;
  Stage stage;
  InstanceId howto = 0;
  InstanceId menu = 0;
  InstanceId pause = 0;
  InstanceId other = 0;
  std::vector<std::string> log;
};

// Down with no focus picks the top-left button. A presses it, and the release is the click that
// pauses and sends the menu to frame 2. B sends howto_mc to its "hide" frame 3, and start unpauses
// only on its release. The other button is never hovered, so the log stays empty.
TEST_F(PadStageTest, ThePadAloneFocusesClicksClosesAndPauses) {
  hold(PAD_DPAD_DOWN);
  EXPECT_EQ(stage.game.pointer.focused, pause);  // the top-left candidate
  EXPECT_EQ(stage.game.pointer.hovered, pause);
  EXPECT_EQ(slot(pause).current_frame, BUTTON_OVER);

  hold(PAD_A);
  EXPECT_EQ(stage.game.pointer.pressed, pause);
  EXPECT_EQ(slot(pause).current_frame, BUTTON_DOWN);
  EXPECT_FALSE(stage.game.clip_runtime.paused);
  hold(0);
  // The click ran the pause button's action once.
  EXPECT_TRUE(stage.game.clip_runtime.paused);
  EXPECT_EQ(slot(menu).current_frame, 2);
  EXPECT_EQ(stage.game.pointer.hovered, pause);
  EXPECT_EQ(slot(pause).current_frame, BUTTON_OVER);

  hold(PAD_B);
  EXPECT_EQ(slot(howto).current_frame, 3);  // closed through the close button's action
  hold(0);

  hold(PAD_START);
  EXPECT_TRUE(stage.game.clip_runtime.paused);  // pause waits for the release
  hold(0);
  EXPECT_FALSE(stage.game.clip_runtime.paused);
  EXPECT_EQ(slot(menu).current_frame, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g_quits, 0);
}

// Down and its release focus the pause button first. Start, back, down and A then arrive in one
// poll, and only Quit acts: focus stays put and nothing is pressed. Keeping them held repeats
// nothing, and letting start go while back is held does not pause.
TEST_F(PadStageTest, StartAndBackTogetherActOnNothingElse) {
  hold(PAD_DPAD_DOWN);
  hold(0);
  hold(PAD_START | PAD_BACK | PAD_DPAD_DOWN | PAD_A);
  EXPECT_EQ(g_quits, 1);
  EXPECT_EQ(stage.game.pointer.focused, pause);  // down would have moved it to the other button
  EXPECT_EQ(stage.game.pointer.pressed, std::nullopt);
  hold(PAD_START | PAD_BACK | PAD_DPAD_DOWN | PAD_A);  // still held: no second quit
  hold(PAD_BACK);                                      // start let go while back was held: no pause
  hold(0);
  EXPECT_EQ(g_quits, 1);
  EXPECT_FALSE(stage.game.clip_runtime.paused);
  EXPECT_EQ(stage.game.pointer.focused, pause);
}

// The mouse move onto the other button drops the pad focus and hovers that button. A with no focus
// clears the hover, logging "other out", and presses nothing. A's release hovers from the pointer
// again, logging the second "other over".
TEST_F(PadStageTest, AMouseMoveEndsTheFocusAndTheNextReleaseReHoversFromThePointer) {
  hold(PAD_DPAD_DOWN);
  hold(0);
  stage.on_mouse_move(55, 55);
  EXPECT_EQ(stage.game.pointer.focused, std::nullopt);
  EXPECT_EQ(stage.game.pointer.hovered, other);
  // Without a focus, A presses nothing the mouse rests on; its release hovers again from the
  // pointer, and the pause button's action does not run.
  hold(PAD_A);
  EXPECT_EQ(stage.game.pointer.hovered, std::nullopt);
  EXPECT_EQ(stage.game.pointer.pressed, std::nullopt);
  hold(0);
  EXPECT_EQ(stage.game.pointer.hovered, other);
  EXPECT_EQ(slot(other).current_frame, BUTTON_OVER);
  EXPECT_FALSE(stage.game.clip_runtime.paused);
  EXPECT_EQ(log, (std::vector<std::string>{"other over", "other out", "other over"}));
}

// Pad 0 holds a scripted state; the other pads are not connected.
struct OnePad final : GamepadReader {
  // Returned for slot 0 on every read. The test changes it between updates to script the held
  // input.
  GamepadState state;
  void refresh() override {}
  std::optional<GamepadState> read(uint32_t index) override {
    if (index != 0) return std::nullopt;
    return state;
  }
};

// A Stage whose update reads one scripted pad, with a focused button in the middle and one
// button on each side of it, 30 px away.
class PadDirectionTest : public ::testing::Test {
 protected:
  // start_time and last_time are read from the same clock whose updates run no game step, so each
  // update polls the pad against a fixed game. Each button's square is placed at its offset,
  // putting every neighbour 30 px from the centre along one axis.
  void SetUp() override {
    Movie movie = test::game_movie();
    add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
    add_character(movie, BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
    const std::shared_ptr<const Movie> shared = test::share(std::move(movie));
    stage = new_stage(shared, SettingsStore{});
    stage.shell_movie = shared;
    stage.clock = &clock;
    stage.start_time = clock.seconds();
    stage.last_time = clock.seconds();
    stage.gamepad_reader = &pad;
    const auto add_button = [this](int32_t depth, float x, float y) {
      const InstanceId id = test::place(stage.game, 0, depth, BUTTON);
      stage.game.display_list.slots[id]->matrix = Matrix{1, 0, 0, 1, x, y};
      return id;
    };
    centre = add_button(1, 50, 50);
    left = add_button(2, 20, 50);
    right = add_button(3, 80, 50);
    up = add_button(4, 50, 20);
    down = add_button(5, 50, 80);
  }

  OnePad pad;
  test::StillClock clock;  // the updates run no game step
  Stage stage;

 public:  // the table below names the buttons by member
  InstanceId centre = 0;
  InstanceId left = 0;
  InstanceId right = 0;
  InstanceId up = 0;
  InstanceId down = 0;
};

TEST_F(PadDirectionTest, EachDirectionByDpadAndByStickFocusesTheButtonOnThatSide) {
  struct Case {
    const char* input;
    GamepadState held;
    InstanceId PadDirectionTest::*target;
  };
  const Case cases[] = {
      {"d-pad up", {PAD_DPAD_UP, 0, 0}, &PadDirectionTest::up},
      {"d-pad down", {PAD_DPAD_DOWN, 0, 0}, &PadDirectionTest::down},
      {"d-pad left", {PAD_DPAD_LEFT, 0, 0}, &PadDirectionTest::left},
      {"d-pad right", {PAD_DPAD_RIGHT, 0, 0}, &PadDirectionTest::right},
      {"stick up", {0, 0, 20000}, &PadDirectionTest::up},
      {"stick down", {0, 0, -20000}, &PadDirectionTest::down},
      {"stick left", {0, -20000, 0}, &PadDirectionTest::left},
      {"stick right", {0, 20000, 0}, &PadDirectionTest::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Each case starts from the centre focus and a neutral update, so the held input that follows
    // is a fresh press edge; otherwise a direction still held from the last case would not act
    // again.
    stage.game.pointer.focused = centre;
    pad.state = GamepadState{};
    stage.update();
    pad.state = c.held;
    stage.update();
    // Focus and hover move together onto the neighbour on the input's side. Stick values of 20000
    // lie past the threshold.
    EXPECT_EQ(stage.game.pointer.focused, this->*c.target);
    EXPECT_EQ(stage.game.pointer.hovered, this->*c.target);
  }
}

}  // namespace
}  // namespace velmora
