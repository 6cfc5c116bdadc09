#pragma once
// The holder chain the flight and the HUD controls work in: main_mc › chara_mc › the flyer
// garro_mc (with its image garro_mc) and the kicker pell_mc, with HUD clips beside chara_mc in
// main_mc. main_mc and chara_mc are stand-ins, so the play screen's own timelines and scripts
// stay out of the way; the flyer, the kicker and the HUD clips are the test movie's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"
#include "swf/movie.h"

namespace velmora::test {

// The labels of the main_mc stand-in that scripts jump to: the launch's "start", the special
// caption "cff" and the field characters' captions.
inline constexpr uint16_t HOLDER_MAIN_FRAMES = 10;
inline constexpr std::array<std::pair<const char*, uint16_t>, 6> HOLDER_MAIN_LABELS{
    {{"start", 2}, {"combo", 3}, {"kesra", 4}, {"white", 5}, {"metu", 6}, {"cff", 9}}};
// The frame a label of HOLDER_MAIN_LABELS names.
uint16_t holder_main_frame(const std::string& label);

// The section movie with the two stand-ins: main_mc, HOLDER_MAIN_FRAMES empty frames with
// HOLDER_MAIN_LABELS, and chara_mc, a filler (which also serves as a plain stand-in elsewhere).
struct HolderIds {
  uint16_t main = 0;
  uint16_t chara = 0;
};
struct HolderMovie : HolderIds {
  Movie movie;
};
HolderMovie holder_movie();

// A HUD clip placed in main_mc beside chara_mc.
struct HudClip {
  uint16_t character_id = 0;
  std::string name;
  float x = 0;
  float y = 0;
};

// What goes into the chain; a part left unset is not placed.
struct HolderParts {
  std::optional<uint16_t> flyer = FLYER_ID;    // "garro_mc", depth 2 of chara_mc
  std::optional<uint16_t> kicker = KICKER_ID;  // "pell_mc", depth 3 of chara_mc
  std::vector<HudClip> hud;                    // depths 2, 3, ... of main_mc, in this order
};

struct HolderChain {
  InstanceId main = 0;
  InstanceId chara = 0;
  InstanceId flyer = 0;  // 0 when not placed
  InstanceId image = 0;  // the flyer's own garro_mc
  InstanceId kicker = 0;
  std::vector<InstanceId> hud;  // in the order of HolderParts::hud
};

// Places the chain under the root, runs the frame 1 scripts it queued and stops the main_mc
// stand-in. The references are set as the play screen sets them: main_clip, flyer_clip and
// pell_clip, and, for HUD clips of those names, speed_clip ("speed_mc"), menu_clip
// ("menu_mc"), aerial_clip ("aerial_mc"), special_clip ("special_mc") and contact_clip
// ("contact_mc").
HolderChain place_holder_chain(GameState& game, const HolderIds& ids,
                               const HolderParts& parts = {});

// The flight at rest half a metre up at full zoom, armed, with nothing spawning before 1000 m.
void rest_flight(GameState& game);

}  // namespace velmora::test
