/*
 * Builds the game-shaped test movie in code. Section functions add characters under the game's
 * fixed ids, all below FIRST_FILLER_ID. Fillers, plates, edit texts and tunes take ids from
 * next_free_id, which returns the lowest unused id from FIRST_FILLER_ID up, so each such id must
 * be stored before the next search or two searches return the same id. game_dictionary runs the
 * flow section first, because the flyer places the clips 313 and 315 that it adds. full_game_movie
 * then lays the root flow over the main timeline, and section_game_movie cuts the root to one
 * empty unlabelled frame.
 */
#include "support/game_movie.h"

#include <cmath>
#include <utility>
#include <vector>

#include "support/field_section.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"
#include "swf/text.h"

namespace velmora::test {
namespace {

// The root's labels: each "wait" label sits off the state frames, since a goto to the frame
// the root already shows queues no event.
const std::vector<std::pair<std::string, uint16_t>> ROOT_LABELS{
    {"wait4", 5}, {"wait1", 9}, {"title", 11}, {"wait2", 13}, {"game", 15}, {"wait3", 17}};
// One more than the highest label, "wait3" at 17.
constexpr uint16_t ROOT_FRAMES = 18;

// Each skip label lies on its run's finishing frame, so a skip lands on the finish itself.
const std::vector<std::pair<std::string, uint16_t>> TRANSITION_LABELS{
    {"standby", 2},      {"start", 3},  {"startskip", 23}, {"gotitle", 24},
    {"gotitleskip", 39}, {"again", 40}, {"againskip", 55}};
// Equal to the last label, "againskip", so that run finishes on the clip's final frame.
constexpr uint16_t TRANSITION_FRAMES = 55;

// Digits 0 to 9 fill frames 2 to 11, so digit 9 shows on the last of the eleven.
constexpr uint16_t DIGIT_FRAMES = 11;  // digit k shows on frame k + 2

// Copies each label into the sprite's map; a name given twice keeps the later frame.
Sprite labelled(Sprite sprite, const std::vector<std::pair<std::string, uint16_t>>& labels) {
  for (const auto& [label, frame_number] : labels)
    sprite.labels[std::pmr::string(label)] = frame_number;
  return sprite;
}

// "n1_mc".."n3_mc" of the digit clip, right to left.
std::vector<DisplayTag> three_digits(uint16_t first_depth) {
  // Digit k goes at depth first_depth + k - 1 and x = 60 - 20k: k = 1 at 40, k = 2 at 20, k = 3 at
  // 0, so "n1_mc" is the rightmost. Each places the digit clip 22, which add_flow_section adds
  // before calling this.
  std::vector<DisplayTag> tags;
  for (uint16_t k = 1; k <= 3; ++k) {
    tags.push_back(
        translated(named(place(first_depth + k - 1, 22), "n" + std::to_string(k) + "_mc"),
                   static_cast<float>(60 - 20 * k), 0));
  }
  return tags;
}

// The sound's length argument is seconds times BGM_RATE, 30 × 5512 = 165360 for bgm1. The sound is
// stored under a free id and exported by name.
uint16_t add_tune(Movie& movie, const std::string& name, double seconds) {
  const uint16_t id = next_free_id(movie);
  add_character(movie, id, pcm8_sound(BGM_RATE, static_cast<size_t>(seconds * BGM_RATE)));
  movie.exports[std::pmr::string(name)] = id;
  return id;
}

}  // namespace

// Steps up one id at a time until character_kind reports no character, so a gap between existing
// fillers is filled before any higher id.
uint16_t next_free_id(const Movie& movie) {
  uint16_t id = FIRST_FILLER_ID;
  while (character_kind(movie, id) != CharacterKind::None) ++id;
  return id;
}

void add_filler_as(Movie& movie, uint16_t id, float width, float height) {
  // The sprite's id is taken first, so the shape's search does not land on it.
  add_character(movie, id, empty_sprite(1));
  const uint16_t shape = next_free_id(movie);
  add_character(movie, shape, filled_shape({{square(0, 0, width, height)}}));
  // The sprite is fetched from the movie again, so the frame is set on the stored character: the
  // rectangle at depth 1 of frame index 0.
  set_frame(movie, *find_character<Sprite>(movie, id), 0, frame({place(1, shape)}));
}

uint16_t add_filler(Movie& movie, float width, float height) {
  const uint16_t id = next_free_id(movie);
  add_filler_as(movie, id, width, height);
  return id;
}

void add_flow_section(Movie& movie, GameFillers& fillers) {
  // 22: the digit clip.
  add_character(movie, 22, empty_sprite(DIGIT_FRAMES));

  // 24: the loader bar with its mask and three digits.
  fillers.loader_mask = add_filler(movie, LOADER_MASK_WIDTH, LOADER_MASK_HEIGHT);
  // The loader bar's one frame: the mask at depth 1, shifted down by LOADER_MASK_Y, then the three
  // digits at depths 2 to 4.
  std::vector<DisplayTag> bar{
      translated(named(place(1, fillers.loader_mask), "mask_mc"), 0, LOADER_MASK_Y)};
  for (DisplayTag& tag : three_digits(2)) bar.push_back(std::move(tag));
  add_character(movie, 24, sprite(movie, {frame(std::move(bar))}));

  // 39: a three-digit number.
  add_character(movie, 39, sprite(movie, {frame(three_digits(1))}));

  // 54: an area that keeps the arrow cursor.
  add_filler_as(movie, 54);

  // 57: the transition clip.
  add_character(movie, 57, labelled(empty_sprite(TRANSITION_FRAMES), TRANSITION_LABELS));

  // 135: the music clip and its two tunes.
  add_character(movie, 135, empty_sprite(3));
  fillers.bgm1 = add_tune(movie, "bgm1", BGM1_SECONDS);
  fillers.bgm2 = add_tune(movie, "bgm2", BGM2_SECONDS);

  // 313, 315: the bounce sound clips.
  add_character(movie, 313, labelled(empty_sprite(3), {{"soundplay", 2}}));
  add_character(movie, 315, labelled(empty_sprite(3), {{"soundplay", 2}}));

  // "load2_mc": a rectangle (a graphic, which the loader skips) and the pieces that fly in.
  fillers.loader_piece = add_filler(movie);
  // load2's id is stored with an empty sprite before the plate's search, so the plate gets a
  // different id; the sprite's frame is filled in at the end.
  fillers.load2 = next_free_id(movie);
  add_character(movie, fillers.load2, empty_sprite(1));
  const uint16_t plate = next_free_id(movie);
  // The plate is a 120 x 20 rectangle centred on the sprite's origin, from (-60, -10) to (60, 10),
  // at depth 1; the pieces follow from depth 2.
  add_character(movie, plate, filled_shape({{square(-60, -10, 60, 10)}}));
  std::vector<DisplayTag> pieces{place(1, plate)};
  uint16_t depth = 2;
  for (const Point& p : LOADER_PIECE_POSITIONS) {
    pieces.push_back(translated(place(depth++, fillers.loader_piece), p.x, p.y));
  }
  set_frame(movie, *find_character<Sprite>(movie, fillers.load2), 0, frame(std::move(pieces)));
}

void add_root_flow(Movie& movie, const GameFillers& fillers) {
  SpriteDefinition& root = movie.main_timeline;
  // assign replaces whatever frames the root had with 18 empty ones, and the labels are rebuilt
  // from ROOT_LABELS alone.
  root.frames.assign(ROOT_FRAMES, FrameRecord{});
  root.labels.clear();
  for (const auto& [label, frame_number] : ROOT_LABELS)
    root.labels[std::pmr::string(label)] = frame_number;
  // Frame indices here count from zero while labels count from one. Index 0 is the first frame:
  // the loader bar, load2_mc, and clip 57 as changer_mc.
  set_frame(
      movie, root, 0,
      frame({
          translated(named(place(LOAD_DEPTH, 24), "load_mc"), LOAD_POSITION.x, LOAD_POSITION.y),
          translated(named(place(LOAD2_DEPTH, fillers.load2), "load2_mc"), LOAD2_POSITION.x,
                     LOAD2_POSITION.y),
          named(place(CHANGER_DEPTH, 57), "changer_mc"),
      }));
  // Index 10 is frame 11, "title": the two loader instances leave and sprite 273 comes in at
  // TITLE_DEPTH, while changer_mc stays.
  set_frame(movie, root, 10,
            frame({remove_at(LOAD_DEPTH), remove_at(LOAD2_DEPTH),
                   named(place(TITLE_DEPTH, 273), "title_mc")}));
  // Index 14 is frame 15, "game": the title gives way to main_mc, sprite 534.
  set_frame(movie, root, 14,
            frame({remove_at(TITLE_DEPTH), named(place(MAIN_DEPTH, 534), "main_mc")}));
}

namespace {

// An edit text for a text variable (empty name: shown by scripts only); the character's id.
uint16_t add_edit_text(Movie& movie, const std::string& variable = "") {
  // The id is taken and the text stored before returning, so the next search moves past it. Each
  // text has 100 x 20 bounds at the origin.
  const uint16_t id = next_free_id(movie);
  EditText text;
  text.bounds = Rect{0, 0, 100, 20};
  text.variable_name = variable;
  add_character(movie, id, std::move(text));
  return id;
}

// Named children of one new one-frame sprite, each its own filler or a given character.
struct Child {
  std::string name;
  uint16_t character_id = 0;  // 0: a new filler
};

// Children take depths 1, 2, 3 in list order and sit 25 units apart downwards, so the third is at
// y = 50. A character_id of 0 makes a fresh filler inside the loop, so fillers get ids in list
// order.
std::vector<DisplayTag> place_children(Movie& movie, const std::vector<Child>& children) {
  std::vector<DisplayTag> tags;
  uint16_t depth = 1;
  for (const Child& child : children) {
    const uint16_t id = child.character_id != 0 ? child.character_id : add_filler(movie);
    tags.push_back(translated(named(place(depth, id), child.name), 0, 25.0f * (depth - 1)));
    ++depth;
  }
  return tags;
}

}  // namespace

Point menu_button_centre(size_t index) {
  // Index 2 gives (40 × 2 + 10, 10) = (90, 10), the middle of the 20 x 20 square placed at x = 80.
  return {MENU_BUTTON_SPACING * static_cast<float>(index) + FILLER_SIZE / 2, FILLER_SIZE / 2};
}

void add_hud_section(Movie& movie) {
  // 465: the menu. Each button hits its own square, apart from the others.
  const uint16_t square = next_free_id(movie);
  add_character(movie, square, filled_shape({{test::square(0, 0, FILLER_SIZE, FILLER_SIZE)}}));
  // Zero marks "paused_btn" and "againd_btn", the two buttons without a fixed id; they take free
  // ids as the loop reaches them.
  const std::array<uint16_t, 9> button_ids{441, 448, 0, 463, 452, 444, 0, 456, 460};
  std::vector<DisplayTag> menu;
  for (size_t i = 0; i < MENU_BUTTON_NAMES.size(); ++i) {
    // The free id is used at once by add_character, so the next zero entry's search moves past it;
    // every button shares the one hit square.
    const uint16_t id = button_ids[i] != 0 ? button_ids[i] : next_free_id(movie);
    add_character(movie, id, button({button_record(square, 1, 0xF)}));
    menu.push_back(translated(named(place(static_cast<uint16_t>(i + 1), id), MENU_BUTTON_NAMES[i]),
                              MENU_BUTTON_SPACING * static_cast<float>(i), 0));
  }
  // The two text variables sit at depths 20 and 21, past the nine button depths, at y = 40 and y =
  // 60 below the row of buttons.
  menu.push_back(translated(place(20, add_edit_text(movie, "stxt")), 0, 40));
  menu.push_back(translated(place(21, add_edit_text(movie, "qtxt")), 0, 60));
  Sprite menu_sprite = empty_sprite(3);
  set_frame(movie, menu_sprite, 0, frame(std::move(menu)));
  menu_sprite.labels = {{"normal", 2}, {"pause", 3}};
  add_character(movie, 465, std::move(menu_sprite));

  // 433: the out-of-screen height inset.
  add_character(movie, 433,
                sprite(movie, {frame(place_children(movie, {{"height_txt", add_edit_text(movie)},
                                                            {"garro_mc", 0}}))}));
  // 493: the high-score text; 497: the score display.
  add_character(
      movie, 493,
      sprite(movie, {frame(place_children(movie, {{"score_txt", add_edit_text(movie)}}))}));
  // Two frames, with the text only on the first.
  Sprite score = empty_sprite(2);
  set_frame(movie, score, 0, frame(place_children(movie, {{"score_txt", add_edit_text(movie)}})));
  add_character(movie, 497, std::move(score));
  // 506: the speed meter.
  add_character(movie, 506,
                sprite(movie, {frame(place_children(movie, {{"blind_txt", add_edit_text(movie)},
                                                            {"score_txt", add_edit_text(movie)},
                                                            {"hscore_txt", add_edit_text(movie)},
                                                            {"vscore_txt", add_edit_text(movie)},
                                                            {"rightarrow_mc", 0},
                                                            {"uparrow_mc", 0},
                                                            {"movearrow_mc", 0}}))}));
  // 489: the panel of field characters.
  std::vector<Child> panel;
  for (const char* name : {"base_mc", "dova_mc", "kesra_mc", "tamsi_mc", "vorn_mc", "lisk_mc",
                           "pell_mc", "kesrad_mc", "tamsid_mc", "vornd_mc", "liskd_mc"}) {
    panel.push_back({name, 0});
  }
  add_character(movie, 489, sprite(movie, {frame(place_children(movie, panel))}));
  add_character(movie, 476, empty_sprite(1));
}

void add_flyer_section(Movie& movie) {
  // 136 frames, all children on frame index 0. "se1_mc" and "se2_mc" reuse the sound clips 313 and
  // 315, so those must already be in the movie.
  Sprite flyer = empty_sprite(136);
  set_frame(movie, flyer, 0,
            frame(place_children(movie, {{"garro_mc", 0},
                                         {"boost_mc", 0},
                                         {"light1_mc", 0},
                                         {"light2_mc", 0},
                                         {"light3_mc", 0},
                                         {"se1_mc", 313},
                                         {"se2_mc", 315},
                                         {"count_txt", add_edit_text(movie)},
                                         {"r_txt", add_edit_text(movie)},
                                         {"c_txt", add_edit_text(movie)}})));
  flyer.labels = {{"normal", 2}, {"cffbd", 34}, {"cffd", 34}, {"cffc", 79},
                  {"cffa", 80},  {"cffbc", 80}, {"cff", 95}};
  add_character(movie, 328, std::move(flyer));
}

void add_launch_section(Movie& movie) {
  // 514: the launch control, with the texts that show the chosen angle and power.
  Sprite launch = empty_sprite(LAUNCH_FRAMES);
  // The angle and power texts are placed with empty instance names; each carries its variable
  // name, "angle" or "power".
  set_frame(movie, launch, 0,
            frame(place_children(movie, {{"meter1_mc", 0},
                                         {"meter2_mc", 0},
                                         {"press_mc", 0},
                                         {"release_mc", 0},
                                         {"", add_edit_text(movie, "angle")},
                                         {"", add_edit_text(movie, "power")}})));
  add_character(movie, 514, std::move(launch));

  // 438: the aerial control.
  Sprite aerial = empty_sprite(AERIAL_FRAMES);
  set_frame(movie, aerial, 0,
            frame(place_children(movie, {{"dr1_mc", 0},
                                         {"dr2_mc", 0},
                                         {"dr3_mc", 0},
                                         {"db_mc", 0},
                                         {"textd_mc", 0},
                                         {"textr_mc", 0},
                                         {"textb_mc", 0},
                                         {"crashr_mc", 0},
                                         {"crashb_mc", 0},
                                         {"downer_txt", add_edit_text(movie)}})));
  aerial.labels = {{"aerial", 2}};
  add_character(movie, 438, std::move(aerial));

  // 479: the special prompt. Frame 31 stops the clip, so "ng" must be 32 and "ok" past 41.
  Sprite prompt = empty_sprite(PROMPT_FRAMES);
  prompt.labels = {{"wait", 2}, {"ng", 32}, {"ok", 42}};
  add_character(movie, 479, std::move(prompt));

  // 310: the kicker.
  Sprite kicker = empty_sprite(KICKER_FRAMES);
  kicker.labels = {{"aeriald", 2}, {"aerialu", 58}, {"special", 114}};
  add_character(movie, 310, std::move(kicker));
}

namespace {

GameMovie game_dictionary() {
  GameMovie game;
  game.movie.stage_width = GAME_STAGE_WIDTH;
  game.movie.stage_height = GAME_STAGE_HEIGHT;
  game.movie.frame_rate = GAME_FRAME_RATE;
  add_flow_section(game.movie, game.fillers);
  game.title = add_title_section(game.movie);
  add_field_section(game.movie);
  add_hud_section(game.movie);
  add_flyer_section(game.movie);
  add_launch_section(game.movie);
  game.play = add_play_section(game.movie);
  return game;
}

}  // namespace

GameMovie full_game_movie() {
  GameMovie game = game_dictionary();
  // The root flow places fillers.load2 and the sprites 24, 57, 273 and 534, so it runs after the
  // whole dictionary is built.
  add_root_flow(game.movie, game.fillers);
  return game;
}

GameMovie section_game_movie() {
  GameMovie game = game_dictionary();
  // The dictionary stays whole; only the root is cut to one empty frame without labels, for
  // place_named to build on.
  game.movie.main_timeline.frames.assign(1, FrameRecord{});
  game.movie.main_timeline.labels.clear();
  return game;
}

InstanceId place_named(DisplayList& list, InstanceId parent, int32_t depth, uint16_t character_id,
                       const std::string& name, float x, float y) {
  const InstanceId id = place_at_depth(list, parent, depth, character_id, name);
  // If no occupied slot has the id, the id is still returned with no translation set.
  if (Instance* slot = occupied_slot(list.slots, id)) {
    slot->matrix.tx = x;
    slot->matrix.ty = y;
  }
  return id;
}

}  // namespace velmora::test
