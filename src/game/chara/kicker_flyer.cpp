#include "game/chara/kicker_flyer.h"

#include "game/as2/clip_services.h"
#include "game/game_state.h"

namespace velmora {

// The tints come with the kicker's and flyer's scripts.
void tint_offscreen_flyer(GameState& /*game*/, const AsColorTransform& /*tint*/) {}

void tween_flyer_tint(GameState& /*game*/, const AsColorTransform& /*tint*/, double /*frames*/) {}

}  // namespace velmora
