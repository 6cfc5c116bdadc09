/*
 * Routes each HUD sprite's frame script to its handler by character id. The caller passes the
 * instance and the frame number it has reached, and most handlers take that frame number as well.
 */
#include "game/hud/hud.h"

#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/hud/aerial.h"
#include "game/hud/displays.h"
#include "game/hud/launch.h"
#include "game/hud/menu.h"
#include "game/hud/special_prompt.h"
#include "game/sprite_ids.h"

namespace velmora {

bool run_hud_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                          uint16_t frame) {
  switch (character_id) {
    case OUT_INSET_ID:
      run_out_inset_frame(game, instance);
      return true;
    case HUD_MENU_ID:
      run_menu_frame(game, instance, frame);
      return true;
    // The still sprite has no script of its own. It is only stopped, on every frame it reaches.
    case HUD_STILL_ID:
      stop_instance(game, instance);
      return true;
    case FIELD_PANEL_ID:
      show_field_characters(game, instance);
      return true;
    case HIGH_SCORE_ID:
      run_high_score_frame(game, instance);
      return true;
    case SCORE_DISPLAY_ID:
      run_score_display_frame(game, instance, frame);
      return true;
    case SPEED_METER_ID:
      run_speed_meter_frame(game, instance);
      return true;
    case AERIAL_CONTROL_ID:
      run_aerial_frame(game, instance, frame);
      return true;
    case SPECIAL_PROMPT_ID:
      run_special_prompt_frame(game, instance, frame);
      return true;
    case LAUNCH_CONTROL_ID:
      run_launch_frame(game, instance, frame);
      return true;
    // Any other character id is not a HUD sprite. False tells the caller that this frame was not
    // handled here.
    default:
      return false;
  }
}

}  // namespace velmora
