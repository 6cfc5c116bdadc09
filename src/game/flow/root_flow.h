#pragma once
// The game's states as frames of the root timeline: the preloader, the loader pieces, the
// saves at the title and at the start of a game, and the selector frames between them.
#include <cstdint>
#include <utility>
#include <vector>

#include "display/instance_id.h"
#include "game/flow/loader_pieces.h"

namespace velmora {

struct GameState;

// The script of root frame 1 to 18; other frames have none.
void run_root_frame_script(GameState& game, InstanceId root, uint16_t frame);

// The pieces of a "load2_mc" holder, ascending by id, each built from four values drawn from
// the game's generator in that order.
std::vector<std::pair<InstanceId, LoaderPiece>> make_loader_pieces(GameState& game,
                                                                   InstanceId holder);

}  // namespace velmora
