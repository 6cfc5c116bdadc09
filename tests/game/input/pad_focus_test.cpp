/*
 * Tests gamepad focus navigation and the gamepad confirm, back and pause actions. focus_candidates
 * lists the mouse targets with world bounds, and move_focus picks the next one by geometry,
 * setting both focus and hover and running the rollout and rollover slots. FocusGame builds a
 * movie of test characters, places named instances with plain translation matrices and logs slot
 * calls. It also queues an event for an id past the slab; because the pump drops that event, an
 * empty queue afterwards shows the pump ran. The tables fix the cost rule, the sideways cone for
 * left and right, the more-than-1 px threshold and ties going to the topmost candidate.
 */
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
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t PAUSE = PAUSE_BUTTON_ID;  // its action toggles the global pause
constexpr uint16_t SQUARE = 700;             // a filled 0..10 square
constexpr uint16_t BUTTON = 701;             // shows and hits the square in every state; no action
constexpr uint16_t HOLDER = 702;             // an empty one-frame sprite
constexpr uint16_t TEXT = 703;               // an edit text 20 x 10
constexpr uint16_t MENU = 704;               // "normal" 1, "pause" 2
constexpr uint16_t HOWTO = 705;              // "hide" 3
constexpr uint16_t PIECE = 706;              // a three-frame sprite, for the how-to window's panels

// BUTTON and PAUSE use one record over SQUARE, so both hit the local 0..10 square and differ only
// in PAUSE's action.
Movie focus_movie() {
  Movie movie = test::game_movie();
  add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  add_character(movie, BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
  add_character(movie, PAUSE, test::button({test::button_record(SQUARE, 1, 0xF)}));
  add_character(movie, HOLDER, test::empty_sprite(1));
  EditText text;
  text.bounds = Rect{0, 0, 20, 10};
  add_character(movie, TEXT, text);
  Sprite menu = test::empty_sprite(3);
  menu.labels = {{"normal", 1}, {"pause", 2}};
  add_character(movie, MENU, std::move(menu));
  Sprite howto = test::empty_sprite(3);
  howto.labels = {{"hide", 3}};
  add_character(movie, HOWTO, std::move(howto));
  add_character(movie, PIECE, test::empty_sprite(3));
  return movie;
}

// An id past the slab: the pump drops its event, so an empty queue tells that the pump ran.
constexpr InstanceId NOWHERE = 1000000;

struct FocusGame {
  GameState game = test::game_state(focus_movie());
  std::map<std::string, InstanceId> ids;
  std::vector<std::string> log;

  // The matrix is replaced by a pure translation to (x, y); the id is recorded by name for the
  // lookups below, and the parent defaults to 0.
  InstanceId place(const std::string& name, int32_t depth, uint16_t character_id, float x = 0,
                   float y = 0, InstanceId parent = 0) {
    const InstanceId id = test::place(game, parent, depth, character_id, name);
    game.display_list.slots[id]->matrix = Matrix{1, 0, 0, 1, x, y};
    ids[name] = id;
    return id;
  }
  InstanceId id(const std::string& name) const { return ids.at(name); }
  // An empty name means no instance, matching the empty-string convention of the case tables.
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
  // Queued before the call under test; pump_ran then tells whether that call ran the script pump.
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
  // The clip depth makes this holder a mask, whose button must never be chosen.
  f.slot("mask").clip_depth = 16384 + 10;
  const InstanceId clip = f.place("clip", 3, HOLDER, 0, 0);
  f.place("in clip", 1, BUTTON, 0, 0, clip);
  // This square stretches the clip's bounds to y 0..210, putting their centre about 100 px below
  // its own button.
  f.place("clip base", 2, SQUARE, 0, 200, clip);
  // Called only to create the clip's mouse slots, which makes the clip a target of its own.
  mouse_slots_of(f.game, clip);
  // The only candidate below the clip.
  f.place("v", 4, BUTTON, 300, 300);
}

// The focus with one candidate 60 px away in each of the four directions.
std::vector<Spot> cross() {
  return {
      {"f", 100, 100}, {"up", 100, 40}, {"down", 100, 160}, {"left", 40, 100}, {"right", 160, 100}};
}

// Each button's centre lies 5 px into its 0..10 square. With no focus, the least cx + cy wins
// whatever the direction: a 210, b 25 + 35 = 60, c 210. The costs weigh the offset along the
// direction fully and the sideways offset by half: 30 aside and 40 up costs 55 and beats 60
// straight up, while 50 aside costs 65 and loses. Left and right accept only candidates within a
// half-slope cone (|dy| up to dx / 2), while up and down reach far to the side. A candidate must
// lie more than 1 px along the direction. A focus that is disabled, hidden or removed acts as no
// focus.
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
      // A cross around the focus: each direction goes its own way.
      {"a cross: up goes up", cross(), "f", FOCUS_UP, "up"},
      {"a cross: down goes down", cross(), "f", FOCUS_DOWN, "down"},
      {"a cross: left goes left", cross(), "f", FOCUS_LEFT, "left"},
      {"a cross: right goes right", cross(), "f", FOCUS_RIGHT, "right"},
      {"down reaches a candidate far to the side",
       {{"f", 100, 100}, {"far", 600, 140}, {"above", 100, 50}},
       "f",
       FOCUS_DOWN,
       "far"},
      {"up reaches a candidate far to the side",
       {{"f", 100, 100}, {"far", 600, 60}, {"below", 100, 150}},
       "f",
       FOCUS_UP,
       "far"},
      {"the sideways offset weighs half: 30 aside and 40 up beats 60 straight up",
       {{"f", 100, 100}, {"straight", 100, 40}, {"diagonal", 130, 60}},
       "f",
       FOCUS_UP,
       "diagonal"},
      {"the sideways offset weighs half: 50 aside and 40 up loses to 60 straight up",
       {{"f", 100, 100}, {"straight", 100, 40}, {"diagonal", 150, 60}},
       "f",
       FOCUS_UP,
       "straight"},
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
    // Spots get depths 1..n in order, so a later spot is drawn on top and wins ties.
    for (size_t i = 0; i < c.spots.size(); ++i) {
      f.place(c.spots[i].name, static_cast<int32_t>(i + 1), BUTTON, c.spots[i].x, c.spots[i].y);
    }
    if (c.prepare) c.prepare(f);
    if (!c.focus.empty()) f.focus(c.focus);
    // Taken after prepare, so the "nothing changes" cases compare against the focus as the test
    // left it.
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

// Candidates come topmost first, with world bounds (id, xmin, ymin, xmax, ymax). The holder scales
// by 2 and shifts by 100, so b1's 0..10 becomes 100..120, and b2 at local 20 becomes 140..160.
// Sprites with slots count, and so does an edit text with its 20 x 10 bounds. A disabled target, a
// sprite without slots and a sprite with slots but no bounds are all left out.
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
  // With no focus, DOWN picks a, whose sum 10 is below b's 110; RIGHT then moves to b. The log
  // shows a set to state 1 before its rollover, a back to 0 before its rollout, and b's state 1
  // only after a's rollout.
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
  // The mouse hover already ran a's rollover; focusing a adds no second one, yet the pump still
  // runs.
  pointer_moved(f.game, 5, 5);
  f.queue_event();
  move_focus(f.game, FOCUS_LEFT);
  EXPECT_EQ(f.game.pointer.focused, f.id("a"));
  EXPECT_EQ(f.log, (std::vector<std::string>{"a over"}));
  EXPECT_TRUE(f.pump_ran());
}

// A menu holding a button without an action ("a", left) and the pause button ("b", right),
// whose click is seen in the global pause.
struct ConfirmGame : FocusGame {
  ConfirmGame() {
    const InstanceId menu = place("menu", 1, MENU);
    place("a", 1, BUTTON, 0, 0, menu);
    place("b", 2, PAUSE, 100, 0, menu);
    watch("a");
    watch("b");
    // The menu's mouse-down handler logs "down", so the press's place after the hover changes
    // shows in the log.
    game.clip_runtime.mouse_down_handlers[menu] = logger("down");
  }
};

struct ConfirmCase {
  const char* what;
  std::function<void(ConfirmGame&)> prepare;
  std::vector<std::string> log;  // after the press
  std::string pressed;           // empty: none
  bool clicked = false;          // the release ran the pause button's action
};

// Confirm first moves the hover to a live focus, logging rollout and rollover, and then presses
// it. A stale focus, here a disabled one, is dropped and counts as none. With no focus, any
// hovered button is un-hovered and the press has no target. Every case sets mouse_down and runs
// the menu's mouse-down handler. The release clears the press, and only a press on b runs the
// pause action.
TEST(GamepadConfirm, Table) {
  const ConfirmCase cases[] = {
      {"the focus is hovered: it is pressed",
       [](ConfirmGame& f) {
         // From no focus, the first RIGHT lands on a, whose sum is least, and the second moves to
         // b.
         move_focus(f.game, FOCUS_RIGHT);
         move_focus(f.game, FOCUS_RIGHT);
       },
       {"a over", "a out", "b over", "down"},
       "b",
       true},
      {"the focus is not hovered: the hover moves to it first",
       [](ConfirmGame& f) {
         pointer_moved(f.game, 5, 5);
         f.game.pointer.focused = f.id("b");
       },
       {"a over", "a out", "b over", "down"},
       "b",
       true},
      {"a stale focus acts as none",
       [](ConfirmGame& f) {
         pointer_moved(f.game, 105, 5);
         f.game.pointer.focused = f.id("a");
         f.game.clip_runtime.disabled.insert(f.id("a"));
       },
       {"b over", "b out", "down"},
       "",
       false},
      {"no focus, the mouse resting on a button: un-hovered, pressed with no target",
       [](ConfirmGame& f) { pointer_moved(f.game, 105, 5); },
       {"b over", "b out", "down"},
       "",
       false},
      {"no focus, nothing hovered", [](ConfirmGame&) {}, {"down"}, "", false},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConfirmGame f;
    c.prepare(f);
    gamepad_confirm(f.game, true);
    EXPECT_EQ(f.log, c.log);
    EXPECT_TRUE(f.game.pointer.mouse_down);
    EXPECT_EQ(f.game.pointer.pressed, f.maybe(c.pressed));
    EXPECT_EQ(f.game.pointer.focused, f.maybe(c.pressed));  // a stale focus is gone
    if (!c.pressed.empty()) {
      EXPECT_EQ(f.game.pointer.hovered, f.id(c.pressed));
      EXPECT_EQ(f.state(c.pressed), BUTTON_DOWN);
    } else {
      EXPECT_EQ(f.game.pointer.hovered, std::nullopt);
      EXPECT_EQ(f.state("b"), BUTTON_UP);
    }
    // The release half of confirm; paused becomes true only when the pause button was pressed and
    // then released.
    gamepad_confirm(f.game, false);
    EXPECT_FALSE(f.game.pointer.mouse_down);
    EXPECT_EQ(f.game.pointer.pressed, std::nullopt);
    EXPECT_EQ(f.game.clip_runtime.paused, c.clicked);
  }
}

// "title_mc" > "howto_mc" > "panel_mc" > the four info panels, each playing with an
// onEnterFrame closure.
struct HowtoGame : FocusGame {
  HowtoGame() {
    const InstanceId title = place("title_mc", 1, HOLDER);
    const InstanceId howto = place("howto_mc", 1, HOWTO, 0, 0, title);
    const InstanceId panel = place("panel_mc", 1, HOLDER, 0, 0, howto);
    int32_t depth = 1;
    for (const char* name : PANELS) {
      const InstanceId piece = place(name, depth++, PIECE, 0, 0, panel);
      // A logged enter-frame handler per panel, so the test can see gamepad_back remove them.
      game.clip_runtime.enter_frame_handlers[piece] = logger(std::string(name) + " frame");
    }
    // Outside title_mc and the only mouse target, so the first move_focus lands on it.
    place("button", 2, BUTTON, 200, 0);
    watch("button");
  }
  static constexpr const char* PANELS[] = {"about_mc", "aerial_mc", "special_mc", "chara_mc"};
};

// With the how-to window open, back stops each panel and removes its handler, and sends howto_mc
// to its "hide" frame 3, still playing. The pump runs and the focus on the outside button is kept.
TEST(GamepadBack, AnOpenHowtoWindowClosesThroughItsCloseButton) {
  HowtoGame f;
  move_focus(f.game, FOCUS_DOWN);
  f.queue_event();
  gamepad_back(f.game);
  for (const char* name : HowtoGame::PANELS) {
    EXPECT_FALSE(f.slot(name).playing) << name;
    EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.id(name))) << name;
  }
  EXPECT_EQ(f.slot("howto_mc").current_frame, 3);
  EXPECT_TRUE(f.slot("howto_mc").playing);
  EXPECT_TRUE(f.pump_ran());
  EXPECT_EQ(f.game.pointer.focused, f.id("button"));  // the focus stays
}

TEST(GamepadBack, WithoutAnOpenHowtoWindowTheFocusAndHoverAreDropped) {
  // Each entry closes the window another way: howto_mc hidden, panel_mc removed, or title_mc
  // removed.
  const std::function<void(HowtoGame&)> closed[] = {
      [](HowtoGame& f) { f.slot("howto_mc").visible = false; },
      [](HowtoGame& f) { remove_instance(f.game.display_list, f.id("panel_mc")); },
      [](HowtoGame& f) { remove_instance(f.game.display_list, f.id("title_mc")); },
  };
  for (size_t i = 0; i < std::size(closed); ++i) {
    SCOPED_TRACE(i);
    HowtoGame f;
    move_focus(f.game, FOCUS_DOWN);
    closed[i](f);
    f.queue_event();
    // With no open window, back un-hovers the focused button, running its rollout after the
    // earlier rollover, and clears focus and hover.
    gamepad_back(f.game);
    EXPECT_EQ(f.game.pointer.focused, std::nullopt);
    EXPECT_EQ(f.game.pointer.hovered, std::nullopt);
    EXPECT_EQ(f.state("button"), BUTTON_UP);
    EXPECT_EQ(f.log, (std::vector<std::string>{"button over", "button out"}));
    EXPECT_TRUE(f.pump_ran());
    if (i == 0) {
      EXPECT_EQ(f.slot("howto_mc").current_frame, 1);  // not closed
    }
  }
}

// The HUD's "menu_mc" with its pause pair, remembered as the menu clip.
struct MenuGame : FocusGame {
  MenuGame() {
    const InstanceId menu = place("menu_mc", 1, MENU);
    place("pause_btn", 1, PAUSE, 0, 0, menu);
    place("paused_btn", 2, PAUSE, 0, 0, menu);
    game.menu_clip = menu;
    // The current member is pause_btn, the one case in which gamepad_pause acts.
    game.pause_slot = id("pause_btn");
  }
};

TEST(GamepadPause, ThePauseButtonOfTheMenuTogglesThePause) {
  MenuGame f;
  f.queue_event();
  // The first call pauses and sends the menu to its "pause" frame 2, stopped; the second resumes
  // and goes back to "normal" frame 1.
  gamepad_pause(f.game);
  EXPECT_TRUE(f.game.clip_runtime.paused);
  EXPECT_EQ(f.slot("menu_mc").current_frame, 2);
  EXPECT_FALSE(f.slot("menu_mc").playing);
  EXPECT_TRUE(f.pump_ran());
  gamepad_pause(f.game);
  EXPECT_FALSE(f.game.clip_runtime.paused);
  EXPECT_EQ(f.slot("menu_mc").current_frame, 1);
}

TEST(GamepadPause, DoesNothingAtAllOutsideItsOneCase) {
  const std::pair<const char*, std::function<void(MenuGame&)>> cases[] = {
      {"the inactive alternate is the current member",
       [](MenuGame& f) { f.game.pause_slot = f.id("paused_btn"); }},
      {"no pause slot", [](MenuGame& f) { f.game.pause_slot.reset(); }},
      {"no menu clip", [](MenuGame& f) { f.game.menu_clip.reset(); }},
      {"a vacant menu clip",
       [](MenuGame& f) { remove_instance(f.game.display_list, f.id("menu_mc")); }},
      {"a menu without a pause button", [](MenuGame& f) { f.slot("pause_btn").name = "other"; }},
  };
  for (const auto& [what, prepare] : cases) {
    SCOPED_TRACE(what);
    MenuGame f;
    // Each case breaks one condition; the pause then stays off and the queued event stays, showing
    // the pump did not run.
    prepare(f);
    f.queue_event();
    gamepad_pause(f.game);
    EXPECT_FALSE(f.game.clip_runtime.paused);
    EXPECT_FALSE(f.pump_ran());
  }
}

}  // namespace
}  // namespace velmora
