/*
 * Checks the shape of the test movies built by test::full_game_movie and test::section_game_movie.
 * It covers stage size and frame rate, the frame counts and labels of given sprites, the exported
 * tunes, and which named children appear once clips are placed. Some tests read the Movie directly
 * through find_character, character_kind and test::display_tags. Others wrap it in a DisplayList
 * with new_display_list, then step the root with advance_frames or place one clip with
 * test::place_named, and compare named children by character id. Ids created for the fixtures are
 * kept in game.fillers and checked against test::FIRST_FILLER_ID.
 */
#include "support/game_movie.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/bounds.h"
#include "display/display_list.h"
#include "display/timeline.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

// A missing sprite records a failure here, and a static empty Sprite is returned instead of
// dereferencing null. The caller's own comparisons then fail too, but the test keeps running.
const Sprite& sprite_of(const Movie& movie, uint16_t id) {
  static const Sprite none;
  const Sprite* sprite = find_character<Sprite>(movie, id);
  EXPECT_NE(sprite, nullptr) << "sprite " << id;
  return sprite ? *sprite : none;
}

using Labels = StringMap<uint16_t>;

// Beyond stage size and rate, this fixes the frame count and label map of each listed sprite and
// of the main timeline.
TEST(GameMovie, SpritesHaveTheGameFramesAndLabels) {
  const test::GameMovie game = test::full_game_movie();
  const Movie& movie = game.movie;
  EXPECT_EQ(movie.stage_width, 700);
  EXPECT_EQ(movie.stage_height, 400);
  EXPECT_EQ(movie.frame_rate, 30);

  struct Case {
    uint16_t id;
    size_t frames;
    Labels labels;
  };
  // Labels map names to 1-based frame numbers: sprite 57 has 55 frames and its last label,
  // "againskip", sits on frame 55. An empty map means the sprite must have no labels at all.
  const std::vector<Case> cases{
      {22, 11, {}},
      {57,
       55,
       {{"standby", 2},
        {"start", 3},
        {"startskip", 23},
        {"gotitle", 24},
        {"gotitleskip", 39},
        {"again", 40},
        {"againskip", 55}}},
      {135, 3, {}},
      {313, 3, {{"soundplay", 2}}},
      {315, 3, {{"soundplay", 2}}},
      {273, 15, {{"introend", 14}, {"start", 15}}},
      {534,
       207,
       {{"stop", 1},
        {"standby", 2},
        {"start", 3},
        {"combo", 46},
        {"kesra", 89},
        {"white", 104},
        {"metu", 114},
        {"cff", 140}}},
  };
  for (const Case& c : cases) {
    const Sprite& sprite = sprite_of(movie, c.id);
    EXPECT_EQ(sprite.frames.size(), c.frames) << c.id;
    EXPECT_EQ(sprite.labels, c.labels) << c.id;
  }
  // Root labels "wait1" on 9 and "title" on 11 are the frames that the loader tests step through
  // and jump to.
  EXPECT_EQ(movie.main_timeline.frames.size(), 18u);
  EXPECT_EQ(
      movie.main_timeline.labels,
      (Labels{
          {"wait4", 5}, {"wait1", 9}, {"title", 11}, {"wait2", 13}, {"game", 15}, {"wait3", 17}}));
}

// The length in seconds, sample_count / sample_rate, must exceed the loop point so that a restart
// at that point still lands inside the sound. The cast keeps the division from truncating to whole
// seconds.
TEST(GameMovie, TheTunesAreExportedSoundsLongerThanTheirLoopPoints) {
  const test::GameMovie game = test::full_game_movie();
  for (const auto& [name, loop_point] :
       std::vector<std::pair<std::string, double>>{{"bgm1", 24.0}, {"bgm2", 6.4}}) {
    ASSERT_TRUE(game.movie.exports.contains(name)) << name;
    const Sound* sound = find_character<Sound>(game.movie, game.movie.exports.find(name)->second);
    ASSERT_NE(sound, nullptr) << name;
    EXPECT_GT(static_cast<double>(sound->sample_count) / sound->sample_rate, loop_point) << name;
  }
  // The exported names and the ids recorded in fillers must agree, so tests may use either one.
  EXPECT_EQ(game.movie.exports.at("bgm1"), game.fillers.bgm1);
  EXPECT_EQ(game.movie.exports.at("bgm2"), game.fillers.bgm2);
}

// The named children of an instance with their character ids.
std::map<std::string, uint16_t> named_children(const DisplayList& list, InstanceId id) {
  // std::map orders the names, so comparisons do not depend on the order of the slots.
  std::map<std::string, uint16_t> names;
  for (const InstanceId child : child_indices(list.slots, id)) {
    const Instance* slot = occupied_slot(list.slots, child);
    // Skips empty slots, unnamed instances and instances with no character id, so only named
    // placed characters are compared.
    if (slot && !slot->name.empty() && slot->character_id) {
      names[slot->name] = *slot->character_id;
    }
  }
  return names;
}

TEST(GameMovie, TheRootHoldsEachScreenOnItsFrames) {
  test::GameMovie game = test::full_game_movie();
  const uint16_t load2 = game.fillers.load2;
  // advance_frames has not been called yet, so the root has not entered frame 1.
  DisplayList list = new_display_list(test::share(std::move(game.movie)));
  // Each advance_frames call moves the root one frame, so after iteration n it shows frame n.
  // changer_mc is expected on all 18 frames, both loader clips on 1–10, title_mc on 11–14 and
  // main_mc from 15. For example, frame 12 expects only changer_mc and title_mc.
  for (uint16_t frame = 1; frame <= 18; ++frame) {
    advance_frames(list, list.root);
    ASSERT_EQ(occupied_slot(list.slots, list.root)->current_frame, frame);
    std::map<std::string, uint16_t> expected{{"changer_mc", 57}};
    if (frame <= 10) {
      expected["load_mc"] = 24;
      expected["load2_mc"] = load2;
    }
    if (frame >= 11 && frame <= 14) expected["title_mc"] = 273;
    if (frame >= 15) expected["main_mc"] = 534;
    EXPECT_EQ(named_children(list, list.root), expected) << "root frame " << frame;
  }
}

TEST(GameMovie, TheLoaderHasItsMaskDigitsAndPieces) {
  const test::GameMovie game = test::full_game_movie();
  DisplayList list = new_display_list(test::share(game.movie));
  // A single advance puts the root on frame 1, where load_mc and load2_mc are present.
  advance_frames(list, list.root);
  const std::optional<InstanceId> load = find_child(list.slots, list.root, "load_mc");
  ASSERT_TRUE(load);
  EXPECT_EQ(
      named_children(list, *load),
      (std::map<std::string, uint16_t>{
          {"mask_mc", game.fillers.loader_mask}, {"n1_mc", 22}, {"n2_mc", 22}, {"n3_mc", 22}}));
  const InstanceId mask = *find_child(list.slots, *load, "mask_mc");
  const Instance& mask_slot = *occupied_slot(list.slots, mask);
  EXPECT_EQ(mask_slot.matrix.ty, test::LOADER_MASK_Y);
  // The height is measured on the mask's own matrix, so any vertical scaling of the mask counts
  // toward LOADER_MASK_HEIGHT.
  const Rect bounds = instance_bounds(list, mask, mask_slot.matrix);
  EXPECT_FLOAT_EQ(bounds.ymax - bounds.ymin, test::LOADER_MASK_HEIGHT);

  const InstanceId load2 = *find_child(list.slots, list.root, "load2_mc");
  EXPECT_EQ(occupied_slot(list.slots, load2)->matrix.tx, test::LOAD2_POSITION.x);
  EXPECT_EQ(occupied_slot(list.slots, load2)->matrix.ty, test::LOAD2_POSITION.y);
  std::vector<Point> pieces;
  bool has_graphic = false;
  // Sprite children of load2 are the pieces and must all use the loader piece id. Any other child
  // is counted as the graphic. Positions are kept in child order and compared index by index, so
  // LOADER_PIECE_POSITIONS must list them in that order.
  for (const InstanceId child : child_indices(list.slots, load2)) {
    const Instance& slot = *occupied_slot(list.slots, child);
    if (std::holds_alternative<SpriteInstance>(slot.kind)) {
      EXPECT_EQ(slot.character_id, game.fillers.loader_piece);
      pieces.push_back({slot.matrix.tx, slot.matrix.ty});
    } else {
      has_graphic = true;
    }
  }
  EXPECT_TRUE(has_graphic);  // not a piece: the loader must skip it
  ASSERT_EQ(pieces.size(), test::LOADER_PIECE_POSITIONS.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].x, test::LOADER_PIECE_POSITIONS[i].x);
    EXPECT_EQ(pieces[i].y, test::LOADER_PIECE_POSITIONS[i].y);
  }
}

// Character 54 is exempt only from the range check on its own id. Like the others, the shape it
// places must come from the filler range.
TEST(GameMovie, FillersAreSpritesWithOneRectangleFromTheFillerRange) {
  const test::GameMovie game = test::full_game_movie();
  for (const uint16_t id : {game.fillers.loader_mask, game.fillers.loader_piece, uint16_t{54}}) {
    if (id != 54) {
      EXPECT_GE(id, test::FIRST_FILLER_ID);
    }
    const Sprite& sprite = sprite_of(game.movie, id);
    ASSERT_EQ(sprite.frames.size(), 1u) << id;
    // Frames are indexed from 0 here, so this reads the first and only frame.
    const std::vector<DisplayTag> tags = test::display_tags(game.movie, sprite, 0);
    ASSERT_EQ(tags.size(), 1u) << id;
    // If the single tag is not a PlaceTag, std::get throws std::bad_variant_access, which gtest
    // reports as a failure of this test.
    const auto& tag = std::get<PlaceTag>(tags[0]);
    ASSERT_TRUE(tag.character_id);
    EXPECT_GE(*tag.character_id, test::FIRST_FILLER_ID);
    const CharacterKind shape = character_kind(game.movie, *tag.character_id);
    ASSERT_NE(shape, CharacterKind::None);
    EXPECT_EQ(shape, CharacterKind::Shape) << id;
  }
}

TEST(GameMovie, TheThreeDigitNumberHoldsThreeDigitClips) {
  DisplayList list = new_display_list(test::share(test::full_game_movie().movie));
  // This places character 39 at depth 1 with no position arguments. The three digit clips are
  // compared by name and id.
  const InstanceId number = test::place_named(list, list.root, 1, 39, "number_mc");
  EXPECT_EQ(named_children(list, number),
            (std::map<std::string, uint16_t>{{"n1_mc", 22}, {"n2_mc", 22}, {"n3_mc", 22}}));
}

// The section movie's root has one frame and no labels, and places nothing. Clearing the queue and
// the created list after the first advance leaves only what place_named adds.
TEST(GameMovie, TheSectionMovieRunsOnePlacedSubtreeAlone) {
  test::GameMovie game = test::section_game_movie();
  EXPECT_EQ(game.movie.main_timeline.frames.size(), 1u);
  EXPECT_TRUE(game.movie.main_timeline.labels.empty());
  EXPECT_NE(character_kind(game.movie, 57), CharacterKind::None);
  DisplayList list = new_display_list(test::share(std::move(game.movie)));
  advance_frames(list, list.root);
  EXPECT_TRUE(child_indices(list.slots, list.root).empty());
  list.script_queue.clear();
  list.created.clear();

  const InstanceId clip = test::place_named(list, list.root, 7, 57, "changer_mc", 12, 34);
  const Instance& slot = *occupied_slot(list.slots, clip);
  EXPECT_EQ(slot.name, "changer_mc");
  EXPECT_EQ(slot.depth, 7);
  EXPECT_EQ(slot.matrix.tx, 12);
  EXPECT_EQ(slot.matrix.ty, 34);
  EXPECT_EQ(slot.current_frame, 1);
  EXPECT_EQ(find_child(list.slots, list.root, "changer_mc"), clip);
  // Placing a clip must record exactly it as created and queue one frame-1 event for it, so its
  // first frame script runs on the next pump.
  EXPECT_EQ(list.created, std::vector<InstanceId>{clip});
  ASSERT_EQ(list.script_queue.size(), 1u);
  EXPECT_EQ(list.script_queue.front(), (FrameEvent{clip, 1}));
}

// The children of a sprite placed alone under the root, with their character ids.
std::map<std::string, uint16_t> section_children(uint16_t character_id) {
  // Each call builds a fresh display list, so the result holds only the children of this one clip.
  DisplayList list = new_display_list(test::share(test::section_game_movie().movie));
  return named_children(list, test::place_named(list, list.root, 1, character_id, "clip"));
}

TEST(GameMovie, TheHudAndTheFlyerHaveTheirFramesLabelsAndChildren) {
  const test::GameMovie game = test::section_game_movie();
  const Movie& movie = game.movie;
  EXPECT_EQ(sprite_of(movie, 465).labels, (Labels{{"normal", 2}, {"pause", 3}}));
  EXPECT_EQ(sprite_of(movie, 465).frames.size(), 3u);
  EXPECT_EQ(sprite_of(movie, 497).frames.size(), 2u);
  EXPECT_EQ(sprite_of(movie, 476).frames.size(), 1u);
  EXPECT_EQ(sprite_of(movie, 328).frames.size(), 136u);
  EXPECT_EQ(sprite_of(movie, 328).labels, (Labels{{"normal", 2},
                                                  {"cffbd", 34},
                                                  {"cffd", 34},
                                                  {"cffc", 79},
                                                  {"cffa", 80},
                                                  {"cffbc", 80},
                                                  {"cff", 95}}));

  // Every name in MENU_BUTTON_NAMES must be a Button. Names listed in game_buttons must have those
  // exact ids, and all the others must be filler ids.
  const std::map<std::string, uint16_t> menu = section_children(465);
  const std::map<std::string, uint16_t> game_buttons{
      {"menu_btn", 441},  {"pause_btn", 448},   {"title_btn", 463}, {"meter_btn", 452},
      {"again_btn", 444}, {"quality_btn", 456}, {"sound_btn", 460}};
  for (const char* name : test::MENU_BUTTON_NAMES) {
    ASSERT_TRUE(menu.contains(name)) << name;
    EXPECT_EQ(character_kind(movie, menu.at(name)), CharacterKind::Button) << name;
    if (game_buttons.contains(name)) {
      EXPECT_EQ(menu.at(name), game_buttons.at(name));
    } else {
      EXPECT_GE(menu.at(name), test::FIRST_FILLER_ID) << name;
    }
  }
  // The labels' texts are bound straight in the menu.
  std::vector<std::string> variables;
  // This collects, in tag order, the variable names of every EditText placed on frame 0 of sprite
  // 465, so "stxt" must be placed before "qtxt".
  for (const DisplayTag& tag : test::display_tags(movie, sprite_of(movie, 465), 0)) {
    const auto* place = std::get_if<PlaceTag>(&tag);
    const EditText* text = place && place->character_id
                               ? find_character<EditText>(movie, *place->character_id)
                               : nullptr;
    if (text != nullptr) variables.push_back(std::string(text->variable_name));
  }
  EXPECT_EQ(variables, (std::vector<std::string>{"stxt", "qtxt"}));

  // Names come out of the std::map sorted, so each expected list below is in alphabetical order.
  const auto names = [](const std::map<std::string, uint16_t>& children) {
    std::vector<std::string> list;
    for (const auto& [name, id] : children) list.push_back(name);
    return list;
  };
  EXPECT_EQ(names(section_children(433)), (std::vector<std::string>{"garro_mc", "height_txt"}));
  EXPECT_EQ(names(section_children(493)), std::vector<std::string>{"score_txt"});
  EXPECT_EQ(names(section_children(497)), std::vector<std::string>{"score_txt"});
  EXPECT_EQ(names(section_children(506)),
            (std::vector<std::string>{"blind_txt", "hscore_txt", "movearrow_mc", "rightarrow_mc",
                                      "score_txt", "uparrow_mc", "vscore_txt"}));
  EXPECT_EQ(names(section_children(489)),
            (std::vector<std::string>{"base_mc", "dova_mc", "kesra_mc", "kesrad_mc", "lisk_mc",
                                      "liskd_mc", "pell_mc", "tamsi_mc", "tamsid_mc", "vorn_mc",
                                      "vornd_mc"}));
  const std::map<std::string, uint16_t> flyer = section_children(328);
  EXPECT_EQ(names(flyer),
            (std::vector<std::string>{"boost_mc", "c_txt", "count_txt", "garro_mc", "light1_mc",
                                      "light2_mc", "light3_mc", "r_txt", "se1_mc", "se2_mc"}));
  // se1_mc and se2_mc are the sound clips 313 and 315, whose "soundplay" label is on frame 2.
  EXPECT_EQ(flyer.at("se1_mc"), 313);
  EXPECT_EQ(flyer.at("se2_mc"), 315);
}

TEST(GameMovie, TheLaunchAerialPromptAndKickerHaveTheirFramesLabelsAndChildren) {
  const test::GameMovie game = test::section_game_movie();
  const Movie& movie = game.movie;
  EXPECT_EQ(sprite_of(movie, 514).frames.size(), 5u);
  EXPECT_EQ(sprite_of(movie, 438).frames.size(), 49u);
  EXPECT_EQ(sprite_of(movie, 438).labels, (Labels{{"aerial", 2}}));
  // Frame 31 stops the prompt: "ng" must be 32 and "ok" past 41.
  EXPECT_EQ(sprite_of(movie, 479).frames.size(), 61u);
  EXPECT_EQ(sprite_of(movie, 479).labels, (Labels{{"wait", 2}, {"ng", 32}, {"ok", 42}}));
  EXPECT_EQ(sprite_of(movie, 310).frames.size(), 179u);
  EXPECT_EQ(sprite_of(movie, 310).labels,
            (Labels{{"aeriald", 2}, {"aerialu", 58}, {"special", 114}}));

  // Keeps only names that start with "dr" or end in "_mc" or "_txt", so other named children do
  // not affect the lists.
  const auto names = [](const std::map<std::string, uint16_t>& children) {
    std::vector<std::string> list;
    for (const auto& [name, id] : children) {
      if (name.starts_with("dr") || name.ends_with("_mc") || name.ends_with("_txt")) {
        list.push_back(name);
      }
    }
    return list;
  };
  EXPECT_EQ(names(section_children(514)),
            (std::vector<std::string>{"meter1_mc", "meter2_mc", "press_mc", "release_mc"}));
  EXPECT_EQ(names(section_children(438)),
            (std::vector<std::string>{"crashb_mc", "crashr_mc", "db_mc", "downer_txt", "dr1_mc",
                                      "dr2_mc", "dr3_mc", "textb_mc", "textd_mc", "textr_mc"}));
  // The chosen angle and power are bound straight in the launch control.
  std::vector<std::string> variables;
  // The same EditText scan as for the menu, here on frame 0 of the launch control 514, in tag
  // order.
  for (const DisplayTag& tag : test::display_tags(movie, sprite_of(movie, 514), 0)) {
    const auto* place = std::get_if<PlaceTag>(&tag);
    const EditText* text = place && place->character_id
                               ? find_character<EditText>(movie, *place->character_id)
                               : nullptr;
    if (text != nullptr) variables.push_back(std::string(text->variable_name));
  }
  EXPECT_EQ(variables, (std::vector<std::string>{"angle", "power"}));
}

}  // namespace
}  // namespace velmora
