#pragma once
// The game-shaped test movie: the game's character ids, instance names, labels and frame ranges,
// built as a Movie value. Where only a drawn area matters, a "filler" stands in: a sprite holding
// one rectangle shape (so it has bounds and can be hit), with ids from 1000 up.
//
// Two forms share one dictionary: the full movie, whose root timeline runs the game's flow, and
// the section movie, whose root has a single empty frame, so that a test places one named
// subtree under the root (place_named) and runs it alone.
#include <array>
#include <cstdint>
#include <string>

#include "display/display_list.h"
#include "support/play_section.h"
#include "support/title_section.h"
#include "swf/movie.h"
#include "swf/records.h"

namespace velmora::test {

inline constexpr float GAME_STAGE_WIDTH = 700;
inline constexpr float GAME_STAGE_HEIGHT = 400;
inline constexpr float GAME_FRAME_RATE = 30;
inline constexpr uint16_t FIRST_FILLER_ID = 1000;

// Raw SWF depths of the root's children in the full movie.
inline constexpr uint16_t LOAD_DEPTH = 1;
inline constexpr uint16_t LOAD2_DEPTH = 2;
inline constexpr uint16_t TITLE_DEPTH = 3;
inline constexpr uint16_t MAIN_DEPTH = 4;
inline constexpr uint16_t CHANGER_DEPTH = 10;

// Where the flow section puts things, for tests that compute with them.
inline constexpr Point LOAD_POSITION{250, 170};
inline constexpr Point LOAD2_POSITION{350, 200};
inline constexpr std::array<Point, 3> LOADER_PIECE_POSITIONS{{{-40, 5}, {0, -3}, {45, 8}}};
inline constexpr float LOADER_MASK_Y = 30;
inline constexpr float LOADER_MASK_WIDTH = 100;
inline constexpr float LOADER_MASK_HEIGHT = 12;
inline constexpr float FILLER_SIZE = 20;
// The two background tunes, long enough to pass their loop points (24 s and 6.4 s).
inline constexpr uint32_t BGM_RATE = 5512;
inline constexpr double BGM1_SECONDS = 30;
inline constexpr double BGM2_SECONDS = 8;

// The ids of fillers and sounds that tests place or look up by hand.
struct GameFillers {
  uint16_t load2 = 0;  // "load2_mc": a rectangle and the loader pieces
  uint16_t loader_piece = 0;
  uint16_t loader_mask = 0;  // "mask_mc" of the loader bar
  uint16_t bgm1 = 0;         // sound characters exported as "bgm1" and "bgm2"
  uint16_t bgm2 = 0;
};

struct GameMovie {
  Movie movie;
  GameFillers fillers;
  PlayFillers play;
  TitleFillers title;
};

// The lowest id from FIRST_FILLER_ID up that the dictionary does not use.
uint16_t next_free_id(const Movie& movie);
// A sprite of one frame holding a width x height rectangle with its corner at the origin; the
// sprite's id. The rectangle takes an id of its own.
uint16_t add_filler(Movie& movie, float width = FILLER_SIZE, float height = FILLER_SIZE);
// The same under a given sprite id.
void add_filler_as(Movie& movie, uint16_t id, float width = FILLER_SIZE,
                   float height = FILLER_SIZE);

// Sections, one function each.
// The preloader's and the root flow's own sprites: 22, 24, 39, 54, 57, 135 (with the exported
// tunes), 313, 315 and "load2_mc".
void add_flow_section(Movie& movie, GameFillers& fillers);
// The title screen (273 and what it holds) is add_title_section, in title_section.h; the
// play screen (534 and what it holds) is add_play_section, in play_section.h.
// The root's 18 frames: the state labels and what sits on which frames.
void add_root_flow(Movie& movie, const GameFillers& fillers);

// The HUD's menu buttons in menu_mc (465), in this order, each a 20 x 20 hit square at
// (MENU_BUTTON_SPACING x index, 0); "paused_btn" and "againd_btn" take filler ids.
inline constexpr std::array<const char*, 9> MENU_BUTTON_NAMES{
    "menu_btn",  "pause_btn",  "paused_btn",  "title_btn", "meter_btn",
    "again_btn", "againd_btn", "quality_btn", "sound_btn"};
inline constexpr float MENU_BUTTON_SPACING = 40;
// The menu_mc's buttons: the centre of button index in the menu's own space.
Point menu_button_centre(size_t index);

// The HUD's sprites: the menu (465) with its buttons and label texts, the height inset (433),
// the panel of field characters (489), the high-score text (493), the score display (497), the
// speed meter (506) and 476.
void add_hud_section(Movie& movie);
// The flyer (328) with its image, boost, lights, bounce sound clips and texts.
void add_flyer_section(Movie& movie);

// The launch control (514), the aerial control (438), the special prompt (479) and the kicker
// (310).
inline constexpr uint16_t LAUNCH_FRAMES = 5;
inline constexpr uint16_t AERIAL_FRAMES = 49;
inline constexpr uint16_t PROMPT_FRAMES = 61;
inline constexpr uint16_t KICKER_FRAMES = 179;
void add_launch_section(Movie& movie);

// The whole game-shaped movie, 700 x 400 at 30 frames per second.
GameMovie full_game_movie();
// The same dictionary under a root of one empty frame without labels.
GameMovie section_game_movie();

// Places character_id under parent at a depth as scripts count them (not the raw SWF depth)
// with an instance name and a translation, as a script's attach would: a sprite enters its
// frame 1 (queueing its event) and is listed as created.
InstanceId place_named(DisplayList& list, InstanceId parent, int32_t depth, uint16_t character_id,
                       const std::string& name, float x = 0, float y = 0);

}  // namespace velmora::test
