/*
 * Picks a sprite's frame script by character id. The kicker and the flyer have their own runners,
 * and any other id goes to the field-character dispatcher, whose result is returned.
 */
#include "game/chara/chara.h"

#include "game/chara/field_scripts.h"
#include "game/chara/kicker_flyer.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"

namespace velmora {

bool run_chara_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame) {
  switch (character_id) {
    case KICKER_ID:
      run_kicker_frame(game, instance, frame);
      return true;
    case FLYER_ID:
      run_flyer_frame(game, instance, frame);
      return true;
    default:
      return run_field_frame_script(game, instance, character_id, frame);
  }
}

}  // namespace velmora
