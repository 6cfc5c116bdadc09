#pragma once
// The play screen: the frame scripts of main_mc (534), chara_mc (429), the type indicator (533)
// and, through scenery, of the scenery sprites; the screen's tweens and the per-tick HUD refresh.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The second handler of the pump's chain: every frame of 277, 279, 282, 283, 287, 288, 429, 533
// and 534, with or without a script, and nothing else.
bool run_play_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                           uint16_t frame);

// The score, height inset, record and speed meter of the play screen.
void refresh_hud(GameState& game, double score, double height, bool record, double vx, double vy);

// The zoom from the launch spot out to the whole field: the reciprocal of the scale moves
// linearly with the eased time h = n^2 / N^2.
struct ZoomPan {
  double frame = 0;
  double frames = 0;
  double scale_end = 0;
  double scale_start = 0;
  double x_end = 0;
  double x_start = 0;
  double y_end = 0;
  double y_start = 0;
};

// onEnterFrame of chara_mc while the game opens; on its last tick main_mc goes to "standby".
bool zoom_pan_tick(GameState& game, InstanceId chara, ZoomPan& pan);
// onEnterFrame of main_mc after the launch: the crash caption fades and slides out over 30
// frames while the scenery comes back; tween_counter counts its frames.
bool crash_intro_tick(GameState& game, InstanceId main);
// onEnterFrame of score_mc after a run: zooms the score in; tween_counter counts its frames.
bool score_zoom_tick(GameState& game, InstanceId score);
// onEnterFrame of main_mc after a run: fades the play screen's sound out.
bool sound_fade_tick(GameState& game, InstanceId main);

}  // namespace velmora
