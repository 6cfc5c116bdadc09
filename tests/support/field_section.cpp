/*
 * Adds the field characters to a test movie. One body shape is shared by all of them, and each
 * character's sprite is built from a table of frame counts, labels, filler children and whether it
 * holds the prompt clip. field_sprite places the body at depth 1 and the fillers above it. Then
 * the prompt clip is added at its own id with one label, and the stopping clip as an empty
 * 13-frame sprite.
 */
#include "support/field_section.h"

#include <string>
#include <utility>
#include <vector>

#include "game/sprite_ids.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora::test {
namespace {

// One table row holds the character id, its frame count, its label-to-frame pairs, the child names
// and whether it carries the prompt.
struct FieldSprite {
  uint16_t id;
  uint16_t frames;
  std::vector<std::pair<std::string, uint16_t>> labels;
  std::vector<std::string> children;  // fillers, on frame 1
  bool holds_prompt;
};

// A body shape for the bounds, then the named fillers at ascending x; the prompt clip on
// frames 3 and 4 only, so a jump to "block" creates it.
Sprite field_sprite(Movie& movie, uint16_t body, const FieldSprite& spec) {
  Sprite sprite = empty_sprite(spec.frames);
  std::vector<DisplayTag> tags{place(1, body)};
  // Depth 1 holds the body, so children start at 2. Each child sits 2*depth units to the right, so
  // the first is at x 4 and the second at 6.
  uint16_t depth = 2;
  for (const std::string& name : spec.children) {
    uint16_t id = add_filler(movie);
    // kesra_mc alone is swapped for a fresh sprite that holds a filler named garro_mc.
    if (name == "kesra_mc") {
      // Kesra's second image sits one level down.
      id = next_free_id(movie);
      add_character(movie, id,
                    test::sprite(movie, {frame({named(place(1, add_filler(movie)), "garro_mc")})}));
    }
    tags.push_back(translated(named(place(depth, id), name), 2.0f * depth, 0));
    ++depth;
  }
  set_frame(movie, sprite, 0, frame(std::move(tags)));
  if (spec.holds_prompt) {
    set_frame(movie, sprite, 2, frame({named(place(PROMPT_DEPTH, PROMPT_CLIP_ID), "dova_mc")}));
    // Index 4 removes the clip, so only indices 2 and 3 show it.
    set_frame(movie, sprite, 4, frame({remove_at(PROMPT_DEPTH)}));
  }
  for (const auto& [label, number] : spec.labels) sprite.labels[std::pmr::string(label)] = number;
  return sprite;
}

}  // namespace

void add_field_section(Movie& movie) {
  const uint16_t body = next_free_id(movie);
  add_character(movie, body, filled_shape({{square(FIELD_BODY_XMIN, -60, FIELD_BODY_XMAX, 0)}}));
  const std::vector<std::string> trails{"garro_mc", "vorn1_mc", "vorn2_mc", "vorn3_mc",
                                        "lisk1_mc", "lisk2_mc", "lisk3_mc"};
  const std::vector<FieldSprite> sprites{
      {VORN_ID,
       162,
       {{"stand", 2}, {"block", 3}, {"crash", 5}, {"special", 37}, {"combo", 102}},
       trails,
       true},
      {LISK_ID,
       156,
       {{"stand", 2}, {"block", 3}, {"crash", 5}, {"special", 37}, {"combo", 95}},
       trails,
       true},
      {KESRA_ID,
       164,
       {{"stand", 2}, {"block", 3}, {"crash", 5}, {"cffb", 16}, {"special", 23}},
       {"garro_mc", "kesra_mc", "stop_mc"},
       true},
      {TAMSI_ID,
       164,
       {{"stand", 2}, {"block", 3}, {"crash", 5}, {"special", 37}},
       {"garro_mc"},
       true},
      {DOVA_ID, 31, {{"stand", 2}, {"crash", 3}}, {}, false},
      {DEFLECTOR_ID,
       76,
       {{"stand", 2}, {"block", 3}, {"crash", 44}},
       {"up_mc", "down_mc", "curry1a_mc", "curry1b_mc", "curry2_mc"},
       false},
      {DAMPER_ID, 72, {{"stand", 2}, {"block", 3}, {"crash", 42}}, {}, false},
  };
  for (const FieldSprite& spec : sprites) {
    add_character(movie, spec.id, field_sprite(movie, body, spec));
  }
  Sprite prompt = empty_sprite(65);
  set_frame(movie, prompt, 0, frame({place(1, add_filler(movie))}));
  prompt.labels["special"] = 19;
  add_character(movie, PROMPT_CLIP_ID, std::move(prompt));
  add_character(movie, STOPPING_CLIP_ID, empty_sprite(13));
}

}  // namespace velmora::test
