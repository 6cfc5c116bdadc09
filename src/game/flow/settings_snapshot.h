#pragma once
// The player's statistics and settings copied into the in-memory settings store. Only the
// store changes: the file is written by whoever saves after it.
namespace velmora {

struct GameState;

void save_snapshot(GameState& game);

}  // namespace velmora
