#include "support/game_movie.h"

#include <cmath>
#include <utility>
#include <vector>

#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora::test {
namespace {

// The root's labels: each "wait" label sits off the state frames, since a goto to the frame
// the root already shows queues no event.
const std::vector<std::pair<std::string, uint16_t>> ROOT_LABELS{
    {"wait4", 5}, {"wait1", 9}, {"title", 11}, {"wait2", 13}, {"game", 15}, {"wait3", 17}};
constexpr uint16_t ROOT_FRAMES = 18;

// Each skip label lies on its run's finishing frame, so a skip lands on the finish itself.
const std::vector<std::pair<std::string, uint16_t>> TRANSITION_LABELS{
    {"standby", 2},      {"start", 3},  {"startskip", 23}, {"gotitle", 24},
    {"gotitleskip", 39}, {"again", 40}, {"againskip", 55}};
constexpr uint16_t TRANSITION_FRAMES = 55;

constexpr uint16_t DIGIT_FRAMES = 11;  // digit k shows on frame k + 2

Sprite labelled(Sprite sprite, const std::vector<std::pair<std::string, uint16_t>>& labels) {
  for (const auto& [label, frame_number] : labels) sprite.labels[label] = frame_number;
  return sprite;
}

// "n1_mc".."n3_mc" of the digit clip, right to left.
std::vector<DisplayTag> three_digits(uint16_t first_depth) {
  std::vector<DisplayTag> tags;
  for (uint16_t k = 1; k <= 3; ++k) {
    tags.push_back(
        translated(named(place(first_depth + k - 1, 22), "n" + std::to_string(k) + "_mc"),
                   static_cast<float>(60 - 20 * k), 0));
  }
  return tags;
}

uint16_t add_tune(Movie& movie, const std::string& name, double seconds) {
  const uint16_t id = next_free_id(movie);
  movie.characters.emplace(id, pcm8_sound(BGM_RATE, static_cast<size_t>(seconds * BGM_RATE)));
  movie.exports[name] = id;
  return id;
}

}  // namespace

uint16_t next_free_id(const Movie& movie) {
  uint16_t id = FIRST_FILLER_ID;
  while (movie.characters.contains(id)) ++id;
  return id;
}

void add_filler_as(Movie& movie, uint16_t id, float width, float height) {
  // The sprite's id is taken first, so the shape's search does not land on it.
  movie.characters.emplace(id, empty_sprite(1));
  const uint16_t shape = next_free_id(movie);
  movie.characters.emplace(shape, filled_shape({{square(0, 0, width, height)}}));
  set_frame(std::get<Sprite>(movie.characters.at(id)), 0, frame({place(1, shape)}));
}

uint16_t add_filler(Movie& movie, float width, float height) {
  const uint16_t id = next_free_id(movie);
  add_filler_as(movie, id, width, height);
  return id;
}

void add_flow_section(Movie& movie, GameFillers& fillers) {
  // 22: the digit clip.
  movie.characters.emplace(22, empty_sprite(DIGIT_FRAMES));

  // 24: the loader bar with its mask and three digits.
  fillers.loader_mask = add_filler(movie, LOADER_MASK_WIDTH, LOADER_MASK_HEIGHT);
  std::vector<DisplayTag> bar{
      translated(named(place(1, fillers.loader_mask), "mask_mc"), 0, LOADER_MASK_Y)};
  for (DisplayTag& tag : three_digits(2)) bar.push_back(std::move(tag));
  movie.characters.emplace(24, sprite({frame(std::move(bar))}));

  // 39: a three-digit number.
  movie.characters.emplace(39, sprite({frame(three_digits(1))}));

  // 54: an area that keeps the arrow cursor.
  add_filler_as(movie, 54);

  // 57: the transition clip.
  movie.characters.emplace(57, labelled(empty_sprite(TRANSITION_FRAMES), TRANSITION_LABELS));

  // 135: the music clip and its two tunes.
  movie.characters.emplace(135, empty_sprite(3));
  fillers.bgm1 = add_tune(movie, "bgm1", BGM1_SECONDS);
  fillers.bgm2 = add_tune(movie, "bgm2", BGM2_SECONDS);

  // 313, 315: the bounce sound clips.
  movie.characters.emplace(313, labelled(empty_sprite(3), {{"soundplay", 2}}));
  movie.characters.emplace(315, labelled(empty_sprite(3), {{"soundplay", 2}}));

  // "load2_mc": a rectangle (a graphic, which the loader skips) and the pieces that fly in.
  fillers.loader_piece = add_filler(movie);
  fillers.load2 = next_free_id(movie);
  movie.characters.emplace(fillers.load2, empty_sprite(1));
  const uint16_t plate = next_free_id(movie);
  movie.characters.emplace(plate, filled_shape({{square(-60, -10, 60, 10)}}));
  std::vector<DisplayTag> pieces{place(1, plate)};
  uint16_t depth = 2;
  for (const Point& p : LOADER_PIECE_POSITIONS) {
    pieces.push_back(translated(place(depth++, fillers.loader_piece), p.x, p.y));
  }
  set_frame(std::get<Sprite>(movie.characters.at(fillers.load2)), 0, frame(std::move(pieces)));
}

void add_main_placeholder(Movie& movie) {
  movie.characters.insert_or_assign(
      534, labelled(empty_sprite(3), {{"stop", 1}, {"standby", 2}, {"start", 3}}));
}

void add_root_flow(Movie& movie, const GameFillers& fillers) {
  SpriteDefinition& root = movie.main_timeline;
  root.frames.assign(ROOT_FRAMES, FrameRecord{});
  root.labels.clear();
  for (const auto& [label, frame_number] : ROOT_LABELS) root.labels[label] = frame_number;
  set_frame(
      root, 0,
      frame({
          translated(named(place(LOAD_DEPTH, 24), "load_mc"), LOAD_POSITION.x, LOAD_POSITION.y),
          translated(named(place(LOAD2_DEPTH, fillers.load2), "load2_mc"), LOAD2_POSITION.x,
                     LOAD2_POSITION.y),
          named(place(CHANGER_DEPTH, 57), "changer_mc"),
      }));
  set_frame(root, 10,
            frame({remove_at(LOAD_DEPTH), remove_at(LOAD2_DEPTH),
                   named(place(TITLE_DEPTH, 273), "title_mc")}));
  set_frame(root, 14, frame({remove_at(TITLE_DEPTH), named(place(MAIN_DEPTH, 534), "main_mc")}));
}

namespace {

GameMovie game_dictionary() {
  GameMovie game;
  game.movie.stage_width = GAME_STAGE_WIDTH;
  game.movie.stage_height = GAME_STAGE_HEIGHT;
  game.movie.frame_rate = GAME_FRAME_RATE;
  add_flow_section(game.movie, game.fillers);
  game.title = add_title_section(game.movie);
  add_main_placeholder(game.movie);
  return game;
}

}  // namespace

GameMovie full_game_movie() {
  GameMovie game = game_dictionary();
  add_root_flow(game.movie, game.fillers);
  return game;
}

GameMovie section_game_movie() {
  GameMovie game = game_dictionary();
  game.movie.main_timeline.frames.assign(1, FrameRecord{});
  game.movie.main_timeline.labels.clear();
  return game;
}

InstanceId place_named(DisplayList& list, InstanceId parent, int32_t depth, uint16_t character_id,
                       const std::string& name, float x, float y) {
  const InstanceId id = place_at_depth(list, parent, depth, character_id, name);
  if (Instance* slot = occupied_slot(list.slots, id)) {
    slot->matrix.tx = x;
    slot->matrix.ty = y;
  }
  return id;
}

}  // namespace velmora::test
