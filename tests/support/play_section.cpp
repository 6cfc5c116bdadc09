/*
 * Adds to a movie the characters a play screen uses: HUD sprites holding named edit texts, scenery
 * layers, a layer with the flyer, the kicker and the field characters, contact markers, a type
 * indicator and the labelled main sprite 534 that places them. add_play_section calls the helpers
 * so that each id exists before a later sprite places it, and returns the filler ids it made.
 * Several helpers leave an id alone when the movie already defines it. play_game places sprite 534
 * under a fresh GameState and runs its first scripts.
 */
#include "support/play_section.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/script_pump.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora::test {
namespace {

// Label frames count from 1, while set_frame indexes from 0, so main's frame 2 is index 1.
const std::vector<std::pair<std::string, uint16_t>> MAIN_LABELS{
    {"stop", 1},   {"standby", 2}, {"start", 3},  {"combo", 46},
    {"kesra", 89}, {"white", 104}, {"metu", 114}, {"cff", 140}};
const std::vector<std::pair<std::string, uint16_t>> RUN_LABELS{
    {"stop", 1}, {"standby", 2}, {"start", 3}};

constexpr uint16_t MENU_ID = 465;
constexpr uint16_t OUT_INSET_ID = 433;
constexpr uint16_t HIGH_SCORE_ID = 493;
constexpr uint16_t SCORE_ID = 497;
constexpr uint16_t SPEED_ID = 506;
constexpr uint16_t FIELD_PANEL_ID = 489;
constexpr uint16_t AERIAL_ID = 438;
constexpr uint16_t SPECIAL_ID = 479;
constexpr uint16_t LAUNCH_ID = 514;
constexpr uint16_t FLYER_ID = 328;
constexpr uint16_t KICKER_ID = 310;
constexpr uint16_t FIRST_MARKER_ID = 469;
constexpr uint16_t MUSIC_ID = 135;

Sprite labelled(Sprite sprite, const std::vector<std::pair<std::string, uint16_t>>& labels) {
  for (const auto& [label, frame_number] : labels)
    sprite.labels[std::pmr::string(label)] = frame_number;
  return sprite;
}

uint16_t add_edit_text(Movie& movie) {
  EditText text;
  text.bounds = Rect{0, 0, 80, 20};
  // Read just before add_character, so the id is still free.
  const uint16_t id = next_free_id(movie);
  add_character(movie, id, text);
  return id;
}

// A sprite holding one named edit text, for the displays that show a figure.
void add_text_holder(Movie& movie, uint16_t id, uint16_t text, const char* name) {
  // An id the movie already defines is kept, so the test movie's own character stays.
  if (character_kind(movie, id) != CharacterKind::None) return;
  add_character(movie, id, sprite(movie, {frame({named(place(1, text), name)})}));
}

void add_stand_in(Movie& movie, uint16_t id) {
  if (character_kind(movie, id) == CharacterKind::None) add_filler_as(movie, id);
}

// A scenery layer: six tiles at ascending x.
Sprite scenery_layer(Movie& movie, uint16_t tile) {
  std::vector<DisplayTag> tiles;
  for (uint16_t k = 1; k <= 6; ++k) {
    // Tile k sits at FIRST_UNIT_X + (k − 1) × UNIT_SPACING: tile 1 at FIRST_UNIT_X, tile 3 two
    // spacings further right.
    tiles.push_back(translated(named(place(k, tile), "unit" + std::to_string(k) + "_mc"),
                               UNIT_SPACING * static_cast<float>(k - 1) + FIRST_UNIT_X, 0));
  }
  return sprite(movie, {frame(std::move(tiles))});
}

void add_scenery(Movie& movie, PlayFillers& fillers) {
  fillers.tile = add_filler(movie, UNIT_WIDTH, UNIT_WIDTH);
  // The four layer sprites all reuse the one tile filler.
  for (const uint16_t id : {277, 279, 283, 287}) {
    add_character(movie, id, scenery_layer(movie, fillers.tile));
  }
  add_character(movie, 282, empty_sprite(1));
  // Only frame 0 gets tags; the rest of the SCENERY_FRAMES frames stay empty.
  Sprite stage = labelled(empty_sprite(SCENERY_FRAMES), RUN_LABELS);
  set_frame(movie, stage, 0,
            frame({
                named(place(1, 283), "tree_mc"),
                named(place(2, 287), "rail_mc"),
                named(place(3, 282), "mount_mc"),
                named(place(4, 277), "cloud1_mc"),
                named(place(5, 279), "cloud2_mc"),
            }));
  add_character(movie, 288, std::move(stage));
}

void add_chara_layer(Movie& movie) {
  // Without a flyer, the movie gets a one-frame sprite whose image child is also named garro_mc.
  if (character_kind(movie, FLYER_ID) == CharacterKind::None) {
    const uint16_t image = add_filler(movie);
    add_character(movie, FLYER_ID, sprite(movie, {frame({named(place(1, image), "garro_mc")})}));
  }
  add_stand_in(movie, KICKER_ID);
  std::vector<DisplayTag> children{named(place(1, FLYER_ID), "garro_mc"),
                                   named(place(2, KICKER_ID), "pell_mc")};
  // Field characters follow the flyer and the kicker at depths 3, 4, … in FIELD_CHARACTERS order.
  uint16_t depth = 3;
  for (const FieldCharacterEntry& field : FIELD_CHARACTERS) {
    add_stand_in(movie, field.id);
    children.push_back(named(place(depth++, field.id), field.name));
  }
  Sprite chara = labelled(empty_sprite(CHARA_FRAMES), RUN_LABELS);
  set_frame(movie, chara, 0, frame(std::move(children)));
  add_character(movie, 429, std::move(chara));
}

void add_contact(Movie& movie, PlayFillers& fillers) {
  const uint16_t arrow = add_filler(movie, 4, 4);
  // Marker sprites take consecutive ids from FIRST_MARKER_ID, one for each field character.
  for (uint16_t k = 0; k < FIELD_CHARACTERS.size(); ++k) {
    add_character(movie, FIRST_MARKER_ID + k,
                  sprite(movie, {frame({named(place(1, arrow), "arrow_mc")})}));
  }
  // The contact sprite is added empty first, so that its id is taken before the plate asks
  // next_free_id; its frame is filled in below.
  fillers.contact = next_free_id(movie);
  add_character(movie, fillers.contact, empty_sprite(1));
  const uint16_t plate = next_free_id(movie);
  add_character(movie, plate, filled_shape({{square(0, 0, 200, 20)}}));
  std::vector<DisplayTag> markers{place(1, plate)};
  for (uint16_t k = 0; k < FIELD_CHARACTERS.size(); ++k) {
    // Marker k sits at depth k + 2, above the plate at depth 1, and at x = 25k: the third marker
    // is at x = 50.
    markers.push_back(translated(named(place(k + 2, FIRST_MARKER_ID + k), FIELD_CHARACTERS[k].name),
                                 25.0f * k, 0));
  }
  // The frame is written into the stored sprite, found again by its id.
  set_frame(movie, *find_character<Sprite>(movie, fillers.contact), 0, frame(std::move(markers)));
}

void add_type_indicator(Movie& movie) {
  std::vector<DisplayTag> types;
  uint16_t depth = 1;
  for (const char* name : {"typea_mc", "typeb_mc", "typec_mc", "typed_mc"}) {
    // Each type clip gets a filler of its own, at depths 1 to 4.
    types.push_back(named(place(depth++, add_filler(movie)), name));
  }
  add_character(movie, 533, sprite(movie, {frame(std::move(types))}));
}

void add_hud_stand_ins(Movie& movie) {
  // One edit text serves all four text holders.
  const uint16_t text = add_edit_text(movie);
  if (character_kind(movie, MENU_ID) == CharacterKind::None)
    add_character(movie, MENU_ID, empty_sprite(3));
  add_text_holder(movie, OUT_INSET_ID, text, "height_txt");
  add_text_holder(movie, HIGH_SCORE_ID, text, "score_txt");
  add_text_holder(movie, SCORE_ID, text, "score_txt");
  add_text_holder(movie, SPEED_ID, text, "score_txt");
  for (const uint16_t id : {FIELD_PANEL_ID, AERIAL_ID, SPECIAL_ID, LAUNCH_ID}) {
    add_stand_in(movie, id);
  }
  if (character_kind(movie, MUSIC_ID) == CharacterKind::None)
    add_character(movie, MUSIC_ID, empty_sprite(3));
}

void add_play_screen(Movie& movie, PlayFillers& fillers) {
  fillers.crash = add_filler(movie, 300, 100);
  Sprite main = labelled(empty_sprite(MAIN_FRAMES), MAIN_LABELS);
  set_frame(movie, main, 0,
            frame({
                named(place(1, 288), "back_mc"),
                named(place(2, 429), "chara_mc"),
                named(place(3, fillers.crash), "crash_mc"),
                named(place(4, MUSIC_ID), "bgm_mc"),
            }));
  // From frame 2, so that a new game creates them again after main_mc's frame 2 script.
  set_frame(movie, main, 1,
            frame({
                named(place(10, MENU_ID), "menu_mc"),
                named(place(11, HIGH_SCORE_ID), "highscore_mc"),
                named(place(12, SCORE_ID), "score_mc"),
                named(place(13, SPEED_ID), "speed_mc"),
                named(place(14, OUT_INSET_ID), "out_mc"),
                named(place(15, AERIAL_ID), "aerial_mc"),
                named(place(16, SPECIAL_ID), "special_mc"),
                named(place(17, FIELD_PANEL_ID), "specialchara_mc"),
                translated(named(place(18, fillers.contact), "contact_mc"), CONTACT_X, CONTACT_Y),
                place(19, LAUNCH_ID),
            }));
  // From frame 151, after main_mc's frame 151 script has given it its number.
  set_frame(movie, main, 150, frame({named(place(20, 533), "cff_mc")}));
  add_character(movie, 534, std::move(main));
}

}  // namespace

PlayFillers add_play_section(Movie& movie) {
  PlayFillers fillers;
  // add_play_screen places 288, 429, 533 and the contact sprite, so every helper before it must
  // run first; add_contact also sets fillers.contact, which the play screen uses.
  add_hud_stand_ins(movie);
  add_scenery(movie, fillers);
  add_chara_layer(movie);
  add_contact(movie, fillers);
  add_type_indicator(movie);
  add_play_screen(movie, fillers);
  return fillers;
}

PlayGame play_game(uint64_t seed, double record) {
  GameMovie section = section_game_movie();
  // The movie is moved into a shared pointer for the game state; main is set below.
  PlayGame play{new_game_state(share(std::move(section.movie)), SettingsStore{}), section.play, 0};
  // Seeding the game's random state makes the sequence repeatable.
  play.game.game_random.state = seed;
  play.game.record = record;
  // main_mc goes at depth 4 of the root, and main_clip is set before the queued scripts run.
  play.main = place_named(play.game.display_list, play.game.display_list.root, 4, 534, "main_mc");
  play.game.main_clip = play.main;
  run_pending_scripts(play.game);
  return play;
}

InstanceId expect_child(const GameState& game, InstanceId parent, const std::string& name) {
  // A missing child adds a non-fatal failure that names it, and yields 0.
  const std::optional<InstanceId> found = find_child(game.display_list.slots, parent, name);
  EXPECT_TRUE(found) << name;
  return found.value_or(0);
}

}  // namespace velmora::test
