/*
 * Builds the title screen's share of a game-shaped test movie in code and starts a game on it.
 * add_title_section first adds small filler sprites and shapes under free ids. It then adds the
 * buttons, indicators, best-record clip, panel group and how-to window under fixed ids, and last
 * sprite 273, which places them all by name. title_game takes the movie from section_game_movie,
 * seeds the game, places 273 under the root and runs its pending scripts. child_of and run_ticks
 * help tests walk the display list and move time on.
 */
#include "support/title_section.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora::test {
namespace {

constexpr float FILLER_SIDE = FILLER_SIZE;
// Button-record state bits used below: the up state alone, or the hit state alone.
constexpr uint8_t UP_STATE = 0x1;
constexpr uint8_t HIT_STATE = 0x8;

uint16_t add_shape(Movie& movie, float width, float height) {
  const uint16_t id = next_free_id(movie);
  add_character(movie, id, filled_shape({{square(0, 0, width, height)}}));
  return id;
}

// A sprite of `frames` frames whose first holds a rectangle and the given extra tags.
uint16_t add_sprite_with(Movie& movie, size_t frames, std::vector<DisplayTag> extra,
                         float side = FILLER_SIDE) {
  const uint16_t id = next_free_id(movie);
  add_character(movie, id, empty_sprite(frames));
  // The sprite takes its id before add_shape asks for another one. The rectangle sits at depth 1,
  // so the extra tags use depths from 2 up, as every caller here does.
  std::vector<DisplayTag> tags{place(1, add_shape(movie, side, side))};
  for (DisplayTag& tag : extra) tags.push_back(std::move(tag));
  // The sprite was moved into the movie, so its frame is set on the stored copy, found by id.
  set_frame(movie, *find_character<Sprite>(movie, id), 0, frame(std::move(tags)));
  return id;
}

PlaceTag at(uint16_t depth, uint16_t character_id, const std::string& name, Point p) {
  return translated(named(place(depth, character_id), name), p.x, p.y);
}

// A button whose up state is an intro piece and whose hit area is a plain rectangle.
void add_title_button(Movie& movie, uint16_t id, uint16_t piece) {
  // The up-state piece sits at depth 1, offset by (5, 4); the hit area is a 40 by 20 rectangle at
  // depth 2.
  const uint16_t hit = add_shape(movie, 40, 20);
  add_character(movie, id,
                button({button_record(piece, 1, UP_STATE, Matrix{1, 0, 0, 1, 5, 4}),
                        button_record(hit, 2, HIT_STATE)}));
}

// An indicator of three frames ("change" on 2) holding its signs.
void add_indicator(Movie& movie, uint16_t id, uint16_t sign,
                   const std::vector<std::string>& names) {
  std::vector<DisplayTag> signs;
  uint16_t depth = 1;
  for (const std::string& name : names) {
    // Signs are spaced 30 apart along x by depth: depth 1 at x 0, depth 3 at x 60.
    PlaceTag tag = at(depth, sign, name, {static_cast<float>(30 * (depth - 1)), 0});
    tag.color_transform = SIGN_TINT;
    signs.push_back(std::move(tag));
    ++depth;
  }
  Sprite indicator = empty_sprite(3);
  set_frame(movie, indicator, 0, frame(std::move(signs)));
  // Only the first frame holds signs; the other two frames stay as empty_sprite made them.
  indicator.labels["change"] = 2;
  add_character(movie, id, std::move(indicator));
}

void add_best_record(Movie& movie) {
  const uint16_t point = add_sprite_with(movie, 1, {}, 4);
  std::vector<DisplayTag> digits;
  for (uint16_t k = 1; k <= 10; ++k) {
    // Digit slot 3 takes the small point sprite and the rest use clip 22. Slots run right to left:
    // n1_mc at x 180, n10_mc at x 0.
    const uint16_t character = k == 3 ? point : uint16_t{22};
    digits.push_back(
        at(k, character, "n" + std::to_string(k) + "_mc", {static_cast<float>(200 - 20 * k), 0}));
  }
  add_character(movie, 126, sprite(movie, {frame(std::move(digits))}));
}

void add_panel_group(Movie& movie, TitleFillers& fillers) {
  fillers.panel = add_sprite_with(movie, 1, {}, 60);
  fillers.panel_button = add_sprite_with(movie, 2, {});
  const uint16_t close_piece = add_sprite_with(movie, 1, {});
  const uint16_t close_hit = add_shape(movie, 20, 20);
  add_character(
      movie, 148,
      button({button_record(close_piece, 1, UP_STATE), button_record(close_hit, 2, HIT_STATE)}));
  std::vector<DisplayTag> tags;
  const std::vector<std::pair<std::string, std::string>> pairs{{"aboutbtn_mc", "about_mc"},
                                                               {"aerialbtn_mc", "aerial_mc"},
                                                               {"specialbtn_mc", "special_mc"},
                                                               {"charabtn_mc", "chara_mc"}};
  uint16_t depth = 1;
  // Each pair takes two depths, so the buttons land at depths 1, 3, 5 and 7 on rows y 25, 75, 125
  // and 175, with their panels at depths 2, 4, 6 and 8.
  for (const auto& [button_name, panel_name] : pairs) {
    const auto row = static_cast<float>(depth);
    tags.push_back(at(depth++, fillers.panel_button, button_name, {-330, 25 * row}));
    tags.push_back(at(depth++, fillers.panel, panel_name, {-350, 0}));
  }
  // After the loop depth is 9, just above the last panel, and it holds the close button 148.
  tags.push_back(translated(place(depth, 148), 300, -150));
  add_character(movie, 269, sprite(movie, {frame(std::move(tags))}));
}

void add_howto_window(Movie& movie, TitleFillers& fillers) {
  const uint16_t part = add_sprite_with(movie, 1, {});
  fillers.mask = add_sprite_with(
      movie, 1, {translated(place(2, part), -10, -10), translated(place(3, part), 10, 10)});
  Sprite window = empty_sprite(33);
  // The mask stays from the first frame, and depth 2 is left free for the panel group.
  set_frame(movie, window, 0, frame({at(1, fillers.mask, "mask_mc", {0, 0})}));
  // The panels come with the opening and closing runs only, so each opening makes them anew.
  set_frame(movie, window, 1, frame({at(2, 269, "panel_mc", {0, 0})}));
  window.labels = {{"hide", 2}, {"hideend", 17}, {"start", 18}, {"startend", 33}};
  add_character(movie, 271, std::move(window));
}

}  // namespace

TitleFillers add_title_section(Movie& movie) {
  TitleFillers fillers;
  fillers.intro_piece = add_sprite_with(movie, 1, {});
  // All five title buttons share the same up-state piece; each gets its own hit rectangle.
  for (const uint16_t id : {118, 114, 111, 108, 80})
    add_title_button(movie, id, fillers.intro_piece);

  const uint16_t sign_piece = add_sprite_with(movie, 1, {}, 6);
  fillers.sign =
      add_sprite_with(movie, 1,
                      {translated(place(2, sign_piece), SIGN_PIECE_A.x, SIGN_PIECE_A.y),
                       translated(place(3, sign_piece), SIGN_PIECE_B.x, SIGN_PIECE_B.y)});
  add_indicator(movie, 98, fillers.sign, {"h_mc", "m_mc", "l_mc"});
  add_indicator(movie, 69, fillers.sign, {"on_mc", "off_mc"});
  add_best_record(movie);
  add_panel_group(movie, fillers);
  add_howto_window(movie, fillers);

  const uint16_t art = add_sprite_with(movie, 1, {});
  // title_mc and start_mc share this sprite of side 40, which holds the art at (10, 10).
  const uint16_t with_art = add_sprite_with(movie, 1, {translated(place(2, art), 10, 10)}, 40);
  Sprite title = empty_sprite(15);
  title.labels = {{"introend", 14}, {"start", 15}};
  set_frame(movie, title, 0,
            frame({
                at(1, 118, "clear_btn", {600, 360}),
                at(2, 114, "start_btn", {300, 300}),
                at(3, 111, "howto_btn", {380, 300}),
                at(4, 108, "quality_btn", {460, 300}),
                at(5, 80, "sound_btn", {560, 300}),
                at(6, with_art, "title_mc", {100, 60}),
                at(7, with_art, "start_mc", START_MC_POSITION),
                at(8, 98, "quality_mc", QUALITY_MC_POSITION),
                at(9, 69, "sound_mc", SOUND_MC_POSITION),
                at(10, 126, "best_mc", {20, 360}),
                at(11, 135, "bgm_mc", {0, 0}),
                at(12, 271, "howto_mc", HOWTO_MC_POSITION),
            }));
  add_character(movie, 273, std::move(title));
  return fillers;
}

TitleGame title_game(uint64_t seed, double record) {
  GameMovie section = section_game_movie();
  TitleGame t{game_state(std::move(section.movie)), section.title};
  // The seed and the record are set before the title is placed, so its frame-1 scripts run with
  // them.
  t.game.game_random.state = seed;
  t.game.record = record;
  t.title = place(t.game, t.game.display_list.root, 3, 273, "title_mc");
  // Without this call the title's frame-1 scripts would still be pending when the test starts.
  run_pending_scripts(t.game);
  return t;
}

InstanceId child_of(const GameState& game, InstanceId parent, const std::string& name) {
  const std::optional<InstanceId> found = find_child(game.display_list.slots, parent, name);
  // A missing child fails the test but lets it go on, with 0 as the id.
  EXPECT_TRUE(found.has_value()) << "no child " << name << " under " << parent;
  return found.value_or(0);
}

void run_ticks(GameState& game, int n) {
  // Each tick_frame call is one game tick; an n of zero or less runs none.
  for (int i = 0; i < n; ++i) tick_frame(game);
}

}  // namespace velmora::test
