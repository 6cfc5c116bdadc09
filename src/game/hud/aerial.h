#pragma once
// The aerial control aerial_mc: a button that becomes ready during the flight, from one of three
// charges or from a full gauge, and whose press starts the kicker's aerial move.
#include <cstdint>
#include <optional>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

struct AerialControl {
  std::optional<InstanceId> charge_clip;  // played at the control's frame 2
  double slide_frames = 0;                // ticks of the current slide
  double base_x = 0;                      // the control's x at its frame 1
  double charges = 3;                     // charges left
  double gauge = 100;                     // percent
  double gauge_shown = 0;                 // the whole percentage shown last
  bool charge_mode = false;               // ready from a charge rather than from the full gauge
  bool ready = false;                     // a press starts the aerial move
  bool in_place = true;                   // standing at its place, not sliding
};

// One step of the control: active says whether it may become ready, use_charges whether a
// charge may make it ready, amount the flight's time step.
void update_aerial_gauge(GameState& game, InstanceId control, bool active, bool use_charges,
                         double amount);

// The control's frame scripts (sprite 438).
void run_aerial_frame(GameState& game, InstanceId control, uint16_t frame);

// Its closures: the press (onMouseDown, never finishes) and the slides (onEnterFrame, 10 ticks).
bool aerial_button_press(GameState& game, InstanceId control);
bool aerial_slide_in(GameState& game, InstanceId control);
bool aerial_slide_out(GameState& game, InstanceId control);

}  // namespace velmora
