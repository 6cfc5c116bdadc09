#pragma once
// The character ids of the sprites the game's scripts name, so that every screen asks for a
// sprite by one name.
#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora {

// The sprites the global pause acts on.
inline constexpr std::array<uint16_t, 19> PAUSABLE_SPRITE_IDS{
    78, 288, 310, 311, 328, 334, 343, 350, 352, 369, 388, 399, 421, 428, 429, 438, 479, 518, 534};
// Field characters, parked out of view when created until the flight places them.
inline constexpr std::array<uint16_t, 7> PARKED_SPRITE_IDS{343, 350, 369, 388, 399, 421, 428};
// Distance markers: hidden and stopped, their place remembered.
inline constexpr std::array<uint16_t, 7> MARKER_SPRITE_IDS{469, 470, 471, 472, 473, 474, 475};
// Sprites whose frame scripts are written inline and never reach the screen handlers.
inline constexpr std::array<uint16_t, 8> INLINE_SCRIPT_SPRITE_IDS{22, 24,  39,  54,
                                                                  57, 135, 313, 315};

// The inline sprites.
inline constexpr uint16_t DIGIT_CLIP_ID = 22;
inline constexpr uint16_t LOADER_BAR_ID = 24;
inline constexpr uint16_t THREE_DIGITS_ID = 39;
inline constexpr uint16_t ARROW_AREA_ID = 54;
inline constexpr uint16_t TRANSITION_CLIP_ID = 57;
inline constexpr uint16_t MUSIC_CLIP_ID = 135;
inline constexpr uint16_t BOUNCE_SOUND_1_ID = 313;
inline constexpr uint16_t BOUNCE_SOUND_2_ID = 315;

// The buttons with an action.
inline constexpr uint16_t TITLE_SOUND_BUTTON_ID = 80;
inline constexpr uint16_t TITLE_QUALITY_BUTTON_ID = 108;
inline constexpr uint16_t HOWTO_BUTTON_ID = 111;
inline constexpr uint16_t START_BUTTON_ID = 114;
inline constexpr uint16_t CLEAR_RECORD_BUTTON_ID = 118;
inline constexpr uint16_t HOWTO_CLOSE_BUTTON_ID = 148;
inline constexpr uint16_t MENU_BUTTON_ID = 441;
inline constexpr uint16_t AGAIN_BUTTON_ID = 444;
inline constexpr uint16_t PAUSE_BUTTON_ID = 448;
inline constexpr uint16_t METER_BUTTON_ID = 452;
inline constexpr uint16_t HUD_QUALITY_BUTTON_ID = 456;
inline constexpr uint16_t HUD_SOUND_BUTTON_ID = 460;
inline constexpr uint16_t BACK_TO_TITLE_BUTTON_ID = 463;

// The title screen's sprites.
inline constexpr uint16_t SOUND_INDICATOR_ID = 69;
inline constexpr uint16_t QUALITY_INDICATOR_ID = 98;
inline constexpr uint16_t BEST_RECORD_ID = 126;
inline constexpr uint16_t PANEL_GROUP_ID = 269;
inline constexpr uint16_t HOWTO_WINDOW_ID = 271;
inline constexpr uint16_t TITLE_ID = 273;

// The play screen's sprites.
inline constexpr uint16_t CLOUD1_LAYER_ID = 277;
inline constexpr uint16_t CLOUD2_LAYER_ID = 279;  // the far cloud, drifting slower
inline constexpr uint16_t MOUNT_LAYER_ID = 282;
inline constexpr uint16_t TREE_LAYER_ID = 283;
inline constexpr uint16_t RAIL_LAYER_ID = 287;
inline constexpr uint16_t SCENERY_STAGE_ID = 288;  // back_mc
inline constexpr uint16_t CHARA_LAYER_ID = 429;    // chara_mc
inline constexpr uint16_t TYPE_INDICATOR_ID = 533;
inline constexpr uint16_t PLAY_SCREEN_ID = 534;  // main_mc

// The HUD's sprites.
inline constexpr uint16_t OUT_INSET_ID = 433;
inline constexpr uint16_t HUD_MENU_ID = 465;
inline constexpr uint16_t HUD_STILL_ID = 476;
inline constexpr uint16_t FIELD_PANEL_ID = 489;
inline constexpr uint16_t HIGH_SCORE_ID = 493;
inline constexpr uint16_t SCORE_DISPLAY_ID = 497;
inline constexpr uint16_t SPEED_METER_ID = 506;

// The launch, aerial and prompt controls, the kicker and the flyer.
inline constexpr uint16_t KICKER_ID = 310;  // pell_mc
inline constexpr uint16_t FLYER_ID = 328;   // garro_mc
inline constexpr uint16_t AERIAL_CONTROL_ID = 438;
inline constexpr uint16_t SPECIAL_PROMPT_ID = 479;
inline constexpr uint16_t LAUNCH_CONTROL_ID = 514;

// The field characters, their prompt clip and the clip that only stops.
inline constexpr uint16_t PROMPT_CLIP_ID = 334;  // "dova_mc" inside a field character
inline constexpr uint16_t VORN_ID = 343;
inline constexpr uint16_t LISK_ID = 350;
inline constexpr uint16_t STOPPING_CLIP_ID = 352;
inline constexpr uint16_t KESRA_ID = 369;
inline constexpr uint16_t DEFLECTOR_ID = 388;  // "bruhn_mc"
inline constexpr uint16_t DAMPER_ID = 399;     // "odrell_mc"
inline constexpr uint16_t TAMSI_ID = 421;
inline constexpr uint16_t DOVA_ID = 428;

template <size_t N>
constexpr bool is_listed(const std::array<uint16_t, N>& ids, uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace velmora
