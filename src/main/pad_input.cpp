/*
 * Turns gamepad input into game actions once per update. poll_gamepads ORs every pad that answers
 * into one PadButtons. pad_actions compares that with the previous poll's buttons to find presses
 * and releases. act_on then sends each action to the game's focus, confirm, back or pause calls.
 * The Stage keeps the previous buttons, so each update must poll before it compares.
 */
#include "main/pad_input.h"

#include <optional>

#include "game/input/pad_focus.h"
#include "game/input/pointer.h"
#include "main/stage.h"

namespace velmora {
namespace {

// Flags are ORed into what earlier pads set, so a button or direction held on any pad counts. The
// stick's y axis is up-positive: left_y above the threshold means up.
void add_buttons(PadButtons& buttons, const GamepadState& pad) {
  buttons.up = buttons.up || (pad.buttons & PAD_DPAD_UP) != 0 || pad.left_y > STICK_THRESHOLD;
  buttons.down =
      buttons.down || (pad.buttons & PAD_DPAD_DOWN) != 0 || pad.left_y < -STICK_THRESHOLD;
  buttons.left =
      buttons.left || (pad.buttons & PAD_DPAD_LEFT) != 0 || pad.left_x < -STICK_THRESHOLD;
  buttons.right =
      buttons.right || (pad.buttons & PAD_DPAD_RIGHT) != 0 || pad.left_x > STICK_THRESHOLD;
  buttons.a = buttons.a || (pad.buttons & PAD_A) != 0;
  buttons.b = buttons.b || (pad.buttons & PAD_B) != 0;
  buttons.start = buttons.start || (pad.buttons & PAD_START) != 0;
  buttons.back = buttons.back || (pad.buttons & PAD_BACK) != 0;
}

void act_on(Stage& stage, PadAction action) {
  switch (action) {
    case PadAction::Quit:
      stage.quit_loop();
      break;
    case PadAction::FocusUp:
      move_focus(stage.game, FOCUS_UP);
      break;
    case PadAction::FocusDown:
      move_focus(stage.game, FOCUS_DOWN);
      break;
    case PadAction::FocusLeft:
      move_focus(stage.game, FOCUS_LEFT);
      break;
    case PadAction::FocusRight:
      move_focus(stage.game, FOCUS_RIGHT);
      break;
    case PadAction::Confirm:
      gamepad_confirm(stage.game, true);
      break;
    case PadAction::ConfirmRelease:
      // Releasing a uses the same pointer release that the left mouse button uses.
      pointer_released(stage.game);
      break;
    case PadAction::Back:
      gamepad_back(stage.game);
      break;
    case PadAction::Pause:
      gamepad_pause(stage.game);
      break;
  }
}

}  // namespace

PadButtons poll_gamepads(GamepadSlots& slots, GamepadReader& reader) {
  PadButtons buttons;
  reader.refresh();
  for (uint32_t index = 0; index < GAMEPAD_SLOTS; ++index) {
    GamepadSlot& slot = slots[index];
    // A slot that failed is skipped while its countdown lasts. With PAD_RETRY_UPDATES = 120 it is
    // skipped on the next 120 polls and read again on the 121st.
    if (slot.absent != 0 && slot.retry_countdown != 0) {
      --slot.retry_countdown;
      continue;
    }
    const std::optional<GamepadState> pad = reader.read(index);
    if (!pad) {
      slot.absent = 1;
      slot.retry_countdown = PAD_RETRY_UPDATES;
      continue;
    }
    slot.absent = 0;
    add_buttons(buttons, *pad);
  }
  return buttons;
}

std::vector<PadAction> pad_actions(const PadButtons& old, const PadButtons& now) {
  std::vector<PadAction> actions;
  // Start and back work as a chord. While both are held nothing else is reported, and Quit fires
  // only on the poll where the chord is first complete.
  if (now.start && now.back) {
    if (!(old.start && old.back)) actions.push_back(PadAction::Quit);
    return actions;
  }
  const auto pressed = [](bool before, bool after) { return !before && after; };
  if (pressed(old.up, now.up)) actions.push_back(PadAction::FocusUp);
  if (pressed(old.down, now.down)) actions.push_back(PadAction::FocusDown);
  if (pressed(old.left, now.left)) actions.push_back(PadAction::FocusLeft);
  if (pressed(old.right, now.right)) actions.push_back(PadAction::FocusRight);
  if (pressed(old.a, now.a)) {
    actions.push_back(PadAction::Confirm);
  } else if (old.a && !now.a) {
    actions.push_back(PadAction::ConfirmRelease);
  }
  if (pressed(old.b, now.b)) actions.push_back(PadAction::Back);
  // Pause fires when start is released, not when it is pressed, so start followed by back can
  // become Quit without pausing first.
  if (old.start && !now.start && !old.back) actions.push_back(PadAction::Pause);
  return actions;
}

void poll_and_act_on_gamepads(Stage& stage) {
  const PadButtons old = stage.pad_buttons;
  stage.pad_buttons =
      stage.gamepad_reader ? poll_gamepads(stage.gamepads, *stage.gamepad_reader) : PadButtons{};
  for (const PadAction action : pad_actions(old, stage.pad_buttons)) act_on(stage, action);
}

}  // namespace velmora
