#include "game/input/pad_focus.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t PAUSE = 448;   // the HUD's pause button: its action toggles the global pause
constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t BUTTON = 701;  // shows and hits the square in every state; no action
constexpr uint16_t HOLDER = 702;  // an empty one-frame sprite
constexpr uint16_t TEXT = 703;    // an edit text 20 x 10
constexpr uint16_t MENU = 704;    // "normal" 1, "pause" 2
constexpr uint16_t HOWTO = 705;   // "hide" 3
constexpr uint16_t PIECE = 706;   // a three-frame sprite, for the how-to window's panels

Movie focus_movie() {
  Movie movie = test::game_movie();
  movie.characters.emplace(SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  movie.characters.emplace(BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
  movie.characters.emplace(PAUSE, test::button({test::button_record(SQUARE, 1, 0xF)}));
  movie.characters.emplace(HOLDER, test::empty_sprite(1));
  EditText text;
  text.bounds = Rect{0, 0, 20, 10};
  movie.characters.emplace(TEXT, text);
  Sprite menu = test::empty_sprite(3);
  menu.labels = {{"normal", 1}, {"pause", 2}};
  movie.characters.emplace(MENU, std::move(menu));
  Sprite howto = test::empty_sprite(3);
  howto.labels = {{"hide", 3}};
  movie.characters.emplace(HOWTO, std::move(howto));
  movie.characters.emplace(PIECE, test::empty_sprite(3));
  return movie;
}

// An id past the slab: the pump drops its event, so an empty queue tells that the pump ran.
constexpr InstanceId NOWHERE = 1000000;

struct FocusGame {
  GameState game = test::game_state(focus_movie());
  std::map<std::string, InstanceId> ids;
  std::vector<std::string> log;

  InstanceId place(const std::string& name, int32_t depth, uint16_t character_id, float x = 0,
                   float y = 0, InstanceId parent = 0) {
    const InstanceId id = test::place(game, parent, depth, character_id, name);
    game.display_list.slots[id]->matrix = Matrix{1, 0, 0, 1, x, y};
    ids[name] = id;
    return id;
  }
  InstanceId id(const std::string& name) const { return ids.at(name); }
  std::optional<InstanceId> maybe(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    return ids.at(name);
  }
  Instance& slot(const std::string& name) { return *game.display_list.slots[id(name)]; }
  uint16_t state(const std::string& name) { return slot(name).current_frame; }
  // Logs "<name> over", "<name> out" and "<name> away" from the instance's slots.
  void watch(const std::string& name) {
    MouseSlots& slots = mouse_slots_of(game, id(name));
    slots.rollover = logger(name + " over");
    slots.rollout = logger(name + " out");
    slots.release_away = logger(name + " away");
  }
  InstanceClosure logger(std::string line) {
    return InstanceClosure([this, line](GameState&, InstanceId) {
      log.push_back(line);
      return false;
    });
  }
  void queue_event() { game.display_list.script_queue.push_back({NOWHERE, 1}); }
  bool pump_ran() const { return game.display_list.script_queue.empty(); }
  // Focus and hover on the named target, as a move of the focus leaves them.
  void focus(const std::string& name) {
    game.pointer.focused = id(name);
    game.pointer.hovered = id(name);
  }
};

struct Spot {
  std::string name;
  float x = 0;
  float y = 0;
};

struct MoveCase {
  const char* what;
  std::vector<Spot> spots;  // buttons in ascending depth: the last is drawn on top
  std::string focus;        // empty: no focus
  uint8_t direction = FOCUS_UP;
  std::string expected;  // empty: nothing changes
  std::function<void(FocusGame&)> prepare = {};
};

// A clip with mouse slots whose own button sits 100 px above the clip's centre, a hidden
// holder and a mask each holding a button nearer the top-left than anything else.
void place_hidden_mask_and_clip(FocusGame& f) {
  const InstanceId hidden = f.place("hidden", 1, HOLDER, -50, -50);
  f.place("in hidden", 1, BUTTON, 0, 0, hidden);
  f.slot("hidden").visible = false;
  const InstanceId mask = f.place("mask", 2, HOLDER, -40, -40);
  f.place("in mask", 1, BUTTON, 0, 0, mask);
  f.slot("mask").clip_depth = 16384 + 10;
  const InstanceId clip = f.place("clip", 3, HOLDER, 0, 0);
  f.place("in clip", 1, BUTTON, 0, 0, clip);
  f.place("clip base", 2, SQUARE, 0, 200, clip);
  mouse_slots_of(f.game, clip);
  f.place("v", 4, BUTTON, 300, 300);
}

TEST(MoveFocus, GeometryTable) {
  const MoveCase cases[] = {
      {"no focus: the least cx + cy, going up",
       {{"a", 100, 100}, {"b", 20, 30}, {"c", 0, 200}},
       "",
       FOCUS_UP,
       "b"},
      {"no focus: the least cx + cy, going right",
       {{"a", 100, 100}, {"b", 20, 30}, {"c", 0, 200}},
       "",
       FOCUS_RIGHT,
       "b"},
      {"no focus: equal sums go to the topmost", {{"p", 0, 10}, {"q", 10, 0}}, "", FOCUS_DOWN, "q"},
      {"up reaches a candidate far to the side",
       {{"f", 100, 100}, {"far", 600, 60}, {"below", 100, 150}},
       "f",
       FOCUS_UP,
       "far"},
      {"the sideways offset weighs half",
       {{"f", 100, 100}, {"far", 600, 60}, {"near", 100, 20}},
       "f",
       FOCUS_UP,
       "near"},
      {"right takes one on the cone edge, not a cheaper one just outside",
       {{"f", 100, 100}, {"edge", 140, 120}, {"outside", 130, 116}},
       "f",
       FOCUS_RIGHT,
       "edge"},
      {"left takes one on the cone edge, not a cheaper one just outside",
       {{"f", 100, 100}, {"edge", 60, 80}, {"outside", 70, 84}},
       "f",
       FOCUS_LEFT,
       "edge"},
      {"right: only one just outside the cone",
       {{"f", 100, 100}, {"outside", 130, 116}},
       "f",
       FOCUS_RIGHT,
       ""},
      {"left does not reach far to the side",
       {{"f", 100, 100}, {"side", 0, 200}},
       "f",
       FOCUS_LEFT,
       ""},
      {"down: exactly 1 px further never qualifies",
       {{"f", 100, 100}, {"one", 100, 101}, {"far", 100, 300}},
       "f",
       FOCUS_DOWN,
       "far"},
      {"down: 1.5 px further does",
       {{"f", 100, 100}, {"over", 100, 101.5f}, {"far", 100, 300}},
       "f",
       FOCUS_DOWN,
       "over"},
      {"right: exactly 1 px further", {{"f", 100, 100}, {"one", 101, 100}}, "f", FOCUS_RIGHT, ""},
      {"up: exactly 1 px further", {{"f", 100, 100}, {"one", 100, 99}}, "f", FOCUS_UP, ""},
      {"equal costs go to the topmost",
       {{"f", 100, 100}, {"l", 80, 50}, {"r", 120, 50}},
       "f",
       FOCUS_UP,
       "r"},
      {"equal costs go to the topmost, swapped",
       {{"f", 100, 100}, {"r", 120, 50}, {"l", 80, 50}},
       "f",
       FOCUS_UP,
       "l"},
      {"nothing in that direction", {{"f", 100, 100}, {"below", 100, 200}}, "f", FOCUS_UP, ""},
      {"no candidate at all", {}, "", FOCUS_DOWN, ""},
      {"a focus made disabled restarts from the top-left",
       {{"f", 100, 100}, {"tl", 0, 0}, {"x", 200, 100}},
       "f",
       FOCUS_RIGHT,
       "tl",
       [](FocusGame& f) { f.game.clip_runtime.disabled.insert(f.id("f")); }},
      {"a focus made hidden restarts from the top-left",
       {{"f", 100, 100}, {"tl", 0, 0}, {"x", 200, 100}},
       "f",
       FOCUS_RIGHT,
       "tl",
       [](FocusGame& f) { f.slot("f").visible = false; }},
      {"a removed focus restarts from the top-left",
       {{"f", 100, 100}, {"tl", 0, 0}, {"x", 200, 100}},
       "f",
       FOCUS_RIGHT,
       "tl",
       [](FocusGame& f) { remove_instance(f.game.display_list, f.id("f")); }},
      {"the hidden subtree and the mask are never chosen",
       {},
       "",
       FOCUS_DOWN,
       "clip",
       place_hidden_mask_and_clip},
      {"a candidate's own children are not candidates",
       {},
       "clip",
       FOCUS_UP,
       "",
       place_hidden_mask_and_clip},
      {"below the clip", {}, "clip", FOCUS_DOWN, "v", place_hidden_mask_and_clip},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    FocusGame f;
    for (size_t i = 0; i < c.spots.size(); ++i) {
      f.place(c.spots[i].name, static_cast<int32_t>(i + 1), BUTTON, c.spots[i].x, c.spots[i].y);
    }
    if (c.prepare) c.prepare(f);
    if (!c.focus.empty()) f.focus(c.focus);
    const std::optional<InstanceId> focus_before = f.game.pointer.focused;
    f.queue_event();
    move_focus(f.game, c.direction);
    if (c.expected.empty()) {
      EXPECT_EQ(f.game.pointer.focused, focus_before);
      EXPECT_EQ(f.game.pointer.hovered, focus_before);
      EXPECT_FALSE(f.pump_ran());
    } else {
      EXPECT_EQ(f.game.pointer.focused, f.id(c.expected));
      EXPECT_EQ(f.game.pointer.hovered, f.id(c.expected));
      EXPECT_TRUE(f.pump_ran());
    }
  }
}

TEST(FocusCandidates, TopmostFirstWithWorldBoundsSkippingWhatCannotBeFocused) {
  FocusGame f;
  f.place("a", 1, BUTTON, 0, 0);
  const InstanceId holder = f.place("holder", 2, HOLDER, 100, 0);
  f.slot("holder").matrix = Matrix{2, 0, 0, 2, 100, 0};
  f.place("b1", 1, BUTTON, 0, 0, holder);
  f.place("b2", 2, BUTTON, 20, 0, holder);
  f.place("graphic", 3, SQUARE, 0, 50);
  mouse_slots_of(f.game, f.id("graphic"));
  f.place("text", 4, TEXT, 0, 80);
  mouse_slots_of(f.game, f.id("text"));
  f.place("disabled", 5, SQUARE, 0, 30);
  mouse_slots_of(f.game, f.id("disabled"));
  f.game.clip_runtime.disabled.insert(f.id("disabled"));
  f.place("plain", 6, SQUARE, 0, 0);  // no slots: not a target
  f.place("empty", 7, HOLDER, 0, 0);  // slots but no bounds
  mouse_slots_of(f.game, f.id("empty"));
  EXPECT_EQ(focus_candidates(f.game), (std::vector<FocusCandidate>{
                                          {f.id("text"), 0, 80, 20, 90},
                                          {f.id("graphic"), 0, 50, 10, 60},
                                          {f.id("b2"), 140, 0, 160, 20},
                                          {f.id("b1"), 100, 0, 120, 20},
                                          {f.id("a"), 0, 0, 10, 10},
                                      }));
}

TEST(MoveFocus, LeavingATargetGivesUpAndRolloutBeforeOverAndRollover) {
  FocusGame f;
  f.place("a", 1, BUTTON, 0, 0);
  f.place("b", 2, BUTTON, 100, 0);
  // Each slot logs both states as it runs, so the order of state writes and slots shows.
  const auto states = [&f] {
    return " a=" + std::to_string(f.state("a")) + " b=" + std::to_string(f.state("b"));
  };
  for (const std::string name : {"a", "b"}) {
    MouseSlots& slots = mouse_slots_of(f.game, f.id(name));
    slots.rollover = InstanceClosure([&f, name, states](GameState&, InstanceId) {
      f.log.push_back(name + " over" + states());
      return false;
    });
    slots.rollout = InstanceClosure([&f, name, states](GameState&, InstanceId) {
      f.log.push_back(name + " out" + states());
      return false;
    });
  }
  move_focus(f.game, FOCUS_DOWN);
  move_focus(f.game, FOCUS_RIGHT);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a over a=1 b=0", "a out a=0 b=0", "b over a=0 b=1"}));
  EXPECT_EQ(f.game.pointer.focused, f.id("b"));
  EXPECT_EQ(f.game.pointer.hovered, f.id("b"));
}

TEST(MoveFocus, ATargetTheMouseAlreadyHoversGetsNoSecondRollover) {
  FocusGame f;
  f.place("a", 1, BUTTON, 0, 0);
  f.watch("a");
  pointer_moved(f.game, 5, 5);
  f.queue_event();
  move_focus(f.game, FOCUS_LEFT);
  EXPECT_EQ(f.game.pointer.focused, f.id("a"));
  EXPECT_EQ(f.log, (std::vector<std::string>{"a over"}));
  EXPECT_TRUE(f.pump_ran());
}

}  // namespace
}  // namespace velmora
