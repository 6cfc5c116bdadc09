/*
 * Exercises the clip services against a small game whose root holds two instances of a three-frame
 * labelled sprite, a button and a shape. The timeline tests follow how goto, next_frame, play and
 * the global pause and resume pair share the slot's playing flag and frame with the per-instance
 * PauseState. The handler tests use Probe, whose token lives only inside the closure, to see
 * exactly when a closure is called, put back or dropped in event tables, instance closures, mouse
 * slots and the current task. The last tests cover per-instance variables, mouse pick setup and
 * colour transforms set from script values.
 */
#include "game/as2/clip_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "game/game_state.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t CLIP = 1;    // three frames labelled "start", "mid", "end"
constexpr uint16_t BUTTON = 2;  // a button without records
constexpr uint16_t SHAPE = 3;

// Fixture game plus the ids of the four instances placed under the root at depths 1 to 4.
struct ClipGame {
  GameState game;
  InstanceId clip = 0;
  InstanceId other = 0;
  InstanceId button = 0;
  InstanceId shape = 0;
};

ClipGame make_clip_game() {
  Movie movie = test::game_movie();
  Sprite clip = test::empty_sprite(3);
  clip.labels = {{"start", 1}, {"mid", 2}, {"end", 3}};
  add_character(movie, CLIP, clip);
  add_character(movie, BUTTON, test::button({}));
  add_character(movie, SHAPE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  // After placement the slab holds five slots, which the colour transform tests count on.
  ClipGame s{test::game_state(std::move(movie))};
  DisplayList& list = s.game.display_list;
  s.clip = place_at_depth(list, list.root, 1, CLIP, "clip");
  s.other = place_at_depth(list, list.root, 2, CLIP, "other");
  s.button = place_at_depth(list, list.root, 3, BUTTON, "button");
  s.shape = place_at_depth(list, list.root, 4, SHAPE, "shape");
  return s;
}

// Makes the instance pausable, as the script pump does when it creates one.
void make_pausable(GameState& game, InstanceId id) {
  // The id goes to the front of the list, and the current global pause flag is copied into its new
  // state.
  game.clip_runtime.pausable.insert(game.clip_runtime.pausable.begin(), id);
  game.clip_runtime.pause_states[id] = PauseState{game.clip_runtime.paused, false};
}

using test::slot;

TEST(ClipTimeline, GotoLabelAndPlayDuringThePauseWaitsAndResumeStartsIt) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  // Stopping first leaves playing false, so the test can see that the later goto does not start
  // the clip during the pause.
  goto_frame_and_stop(s.game, s.clip, 1);
  pause_timelines(s.game);

  // During the pause the goto moves the frame and clears the stop mark but leaves playing off.
  // Resume then starts the clip because the mark is clear.
  goto_label_and_play(s.game, s.clip, "mid");
  EXPECT_EQ(slot(s.game, s.clip).current_frame, 2);
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(s.game.clip_runtime.pause_states[s.clip].stopped);

  resume_timelines(s.game);
  EXPECT_TRUE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(s.game.clip_runtime.paused);
}

TEST(ClipTimeline, GotoLabelAndStopDuringThePauseStaysStoppedAfterResume) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  pause_timelines(s.game);
  // The stop mark set here is what keeps resume from restarting the clip below.
  goto_label_and_stop(s.game, s.clip, "end");
  EXPECT_EQ(slot(s.game, s.clip).current_frame, 3);
  EXPECT_TRUE(s.game.clip_runtime.pause_states[s.clip].stopped);

  resume_timelines(s.game);
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(s.game.clip_runtime.pause_states[s.clip].paused);
}

TEST(ClipTimeline, GotoLabelOutsideThePauseSetsPlaying) {
  ClipGame s = make_clip_game();
  // Outside a pause the goto variants set playing directly: off after the stop, on after the play.
  goto_label_and_stop(s.game, s.clip, "end");
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  goto_label_and_play(s.game, s.clip, "start");
  EXPECT_EQ(slot(s.game, s.clip).current_frame, 1);
  EXPECT_TRUE(slot(s.game, s.clip).playing);
}

TEST(ClipTimeline, AnUnknownLabelChangesNothing) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  goto_frame_and_stop(s.game, s.clip, 2);
  s.game.clip_runtime.pause_states[s.clip].stopped =
      false;  // mark differs from playing, to see either move
  // Both variants get labels that miss, including "Mid", which differs from "mid" only in case, so
  // label lookup is case-sensitive.
  for (const bool play : {true, false}) {
    if (play) {
      goto_label_and_play(s.game, s.clip, "Mid");
    } else {
      goto_label_and_stop(s.game, s.clip, "nowhere");
    }
    EXPECT_EQ(slot(s.game, s.clip).current_frame, 2);
    EXPECT_FALSE(slot(s.game, s.clip).playing);
    EXPECT_FALSE(s.game.clip_runtime.pause_states[s.clip].stopped);
  }
}

TEST(ClipTimeline, NextFrameStepsAndStopsAndStaysOnTheLastFrame) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  ASSERT_EQ(slot(s.game, s.clip).current_frame, 1);
  // next_frame advances one frame and also stops the clip and sets its stop mark.
  next_frame(s.game, s.clip);
  EXPECT_EQ(slot(s.game, s.clip).current_frame, 2);
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  EXPECT_TRUE(s.game.clip_runtime.pause_states[s.clip].stopped);

  next_frame(s.game, s.clip);
  play_instance(s.game, s.clip);
  // On the last of the three frames next_frame stays on frame 3 and stops again rather than
  // wrapping, even after play_instance restarted it.
  next_frame(s.game, s.clip);
  EXPECT_EQ(slot(s.game, s.clip).current_frame, 3);
  EXPECT_FALSE(slot(s.game, s.clip).playing);
}

TEST(ClipTimeline, PlayInstanceHonoursTheGlobalPauseOnlyForPausableClips) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  goto_frame_and_stop(s.game, s.clip, 1);
  goto_frame_and_stop(s.game, s.other, 1);
  pause_timelines(s.game);

  play_instance(s.game, s.other);  // no PauseState: always plays
  EXPECT_TRUE(slot(s.game, s.other).playing);

  play_instance(s.game, s.clip);  // paused: only the stop mark goes
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(s.game.clip_runtime.pause_states[s.clip].stopped);
  resume_timelines(s.game);
  EXPECT_TRUE(slot(s.game, s.clip).playing);
}

TEST(ClipTimeline, PauseHaltsListedIdsWithoutStateButResumeRestartsOnlyThoseWithState) {
  ClipGame s = make_clip_game();
  make_pausable(s.game, s.clip);
  s.game.clip_runtime.pausable.insert(s.game.clip_runtime.pausable.begin(),
                                      s.other);  // listed, but no PauseState
  s.game.clip_runtime.pausable.push_back(9999);  // past the slab
  // Pause halts every listed id it finds in the slab, with or without a PauseState, and tolerates
  // 9999.
  pause_timelines(s.game);
  EXPECT_TRUE(s.game.clip_runtime.paused);
  EXPECT_TRUE(s.game.clip_runtime.pause_states[s.clip].paused);
  EXPECT_FALSE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(slot(s.game, s.other).playing);

  // Resume restarts only ids that have a PauseState, so other stays halted and gets no state
  // created for it.
  resume_timelines(s.game);
  EXPECT_TRUE(slot(s.game, s.clip).playing);
  EXPECT_FALSE(slot(s.game, s.other).playing);
  EXPECT_FALSE(s.game.clip_runtime.pause_states.contains(s.other));
}

TEST(ClipTimeline, ServicesIgnoreNonSpritesVacantSlotsAndIdsPastTheSlab) {
  ClipGame s = make_clip_game();
  remove_instance(s.game.display_list, s.other);
  // Button and shape are not sprites, other's slot has been vacated, and 9999 lies past the slab.
  // No service may grow the slab for any of them.
  for (const InstanceId id : {s.button, s.shape, s.other, InstanceId{9999}}) {
    const size_t slot_count = s.game.display_list.slots.size();
    goto_label_and_play(s.game, id, "mid");
    goto_label_and_stop(s.game, id, "mid");
    goto_frame_and_stop(s.game, id, 2);
    next_frame(s.game, id);
    play_instance(s.game, id);
    EXPECT_EQ(s.game.display_list.slots.size(), slot_count) << id;
  }
  EXPECT_TRUE(slot(s.game, s.shape).playing);  // play() and the stops leave shapes alone
  // Frame 0 shows the shape was never moved onto a timeline frame.
  EXPECT_EQ(slot(s.game, s.shape).current_frame, 0);
}

// A closure that counts its calls and whose drop shows as an expired token.
struct Probe {
  // The token is moved into the closure, which then becomes its only owner, so destroying the
  // closure expires watch.
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  bool dropped() const { return watch.expired(); }
  // Reads the count through the weak pointer, giving -1 once the closure has been dropped.
  int calls() const { return watch.expired() ? -1 : *watch.lock(); }
};

InstanceClosure counting(Probe& probe, bool finished) {
  // std::exchange leaves the probe's token null, so only the closure keeps the counter alive.
  // finished is what the closure reports on every call.
  return [token = std::exchange(probe.token, nullptr), finished](GameState&, InstanceId) {
    ++*token;
    return finished;
  };
}

const EventTable EVENT_TABLES[] = {EventTable::EnterFrame, EventTable::MouseDown,
                                   EventTable::MouseUp};

// Screens install their handlers into the named tables; the tick and the pointer run them by
// number: 0 onEnterFrame, 1 onMouseDown, 2 onMouseUp.
TEST(EventHandlers, AreNumberedAsTheCallersExpect) {
  struct Case {
    uint8_t number;
    const char* runs;
  };
  const Case cases[] = {{0, "enter frame"}, {1, "mouse down"}, {2, "mouse up"}};
  for (const Case& c : cases) {
    // A fresh game per case, so handlers from earlier cases cannot run.
    ClipGame s = make_clip_game();
    std::vector<std::string> ran;
    const auto logger = [&ran](const char* line) {
      return InstanceClosure([&ran, line](GameState&, InstanceId) {
        ran.emplace_back(line);
        return false;
      });
    };
    // All three tables hold a handler for the same clip, so the single logged line shows which
    // table the number picked.
    s.game.clip_runtime.enter_frame_handlers.emplace(s.clip, logger("enter frame"));
    s.game.clip_runtime.mouse_down_handlers.emplace(s.clip, logger("mouse down"));
    s.game.clip_runtime.mouse_up_handlers.emplace(s.clip, logger("mouse up"));
    // EventTable{c.number} converts the raw number the way the numbered callers pass it.
    invoke_event_handler(s.game, EventTable{c.number}, s.clip);
    EXPECT_EQ(ran, std::vector<std::string>{c.runs}) << int{c.number};
  }
}

TEST(EventHandlers, StayUntilTheyFinish) {
  for (const EventTable table : EVENT_TABLES) {
    ClipGame s = make_clip_game();
    Probe probe;
    // A handler that reports unfinished must run on both calls and still be in the table after
    // them.
    event_table(s.game, table)[s.clip] = counting(probe, false);
    invoke_event_handler(s.game, table, s.clip);
    invoke_event_handler(s.game, table, s.clip);
    EXPECT_EQ(probe.calls(), 2);
    EXPECT_TRUE(event_table(s.game, table).contains(s.clip));

    Probe done;
    // A handler that reports finished is erased after its call, which destroys the closure and
    // expires the probe.
    event_table(s.game, table)[s.other] = counting(done, true);
    invoke_event_handler(s.game, table, s.other);
    EXPECT_TRUE(done.dropped());
    EXPECT_FALSE(event_table(s.game, table).contains(s.other));

    invoke_event_handler(s.game, table, s.button);  // nothing installed: nothing happens
    // Only the clip's entry remains, so invoking on the button inserted no empty entry.
    EXPECT_EQ(event_table(s.game, table).size(), 1u);
  }
}

TEST(EventHandlers, ASuccessorInstalledDuringTheCallReplacesTheOldOne) {
  for (const EventTable table : EVENT_TABLES) {
    ClipGame s = make_clip_game();
    Probe old_probe;
    Probe successor;
    // The handler writes a successor into its own table entry during the call. Putting the old
    // closure back afterwards must not overwrite that successor.
    event_table(s.game, table)[s.clip] = [token = std::exchange(old_probe.token, nullptr),
                                          &successor, table](GameState& game, InstanceId id) {
      event_table(game, table)[id] = counting(successor, false);
      return false;
    };
    invoke_event_handler(s.game, table, s.clip);
    // The old closure is destroyed once the call returns and the successor is kept. The second
    // invoke then runs the successor once.
    EXPECT_TRUE(old_probe.dropped());
    EXPECT_FALSE(successor.dropped());
    invoke_event_handler(s.game, table, s.clip);
    EXPECT_EQ(successor.calls(), 1);
  }
}

TEST(EventHandlers, AreDroppedWhenTheirInstanceDiesDuringTheCall) {
  for (const EventTable table : EVENT_TABLES) {
    ClipGame s = make_clip_game();
    Probe probe;
    // The handler removes its own instance while running and reports unfinished. It must still be
    // erased, because its instance is gone.
    event_table(s.game, table)[s.clip] = [token = std::exchange(probe.token, nullptr)](
                                             GameState& game, InstanceId id) {
      remove_instance(game.display_list, id);
      return false;
    };
    invoke_event_handler(s.game, table, s.clip);
    EXPECT_TRUE(probe.dropped());
    EXPECT_FALSE(event_table(s.game, table).contains(s.clip));

    // The same for an id that was never in the slab.
    Probe ghost;
    // The closure of an id that was never placed is dropped as well.
    event_table(s.game, table)[9999] = counting(ghost, false);
    invoke_event_handler(s.game, table, 9999);
    EXPECT_TRUE(ghost.dropped());
  }
}

TEST(InstanceClosures, ArePutBackEvenWhenTheirInstanceDied) {
  ClipGame s = make_clip_game();
  Probe probe;
  // Unlike event handlers, an instance closure goes back into its table even after removing its
  // own instance, so both invokes run it.
  s.game.clip_runtime.instance_closures[s.clip] = [token = std::exchange(probe.token, nullptr)](
                                                      GameState& game, InstanceId id) {
    ++*token;
    remove_instance(game.display_list, id);
    return false;
  };
  invoke_instance_closure(s.game, s.clip);
  invoke_instance_closure(s.game, s.clip);
  EXPECT_EQ(probe.calls(), 2);
  EXPECT_TRUE(s.game.clip_runtime.instance_closures.contains(s.clip));
}

TEST(InstanceClosures, AreDroppedWhenFinishedOrReplaced) {
  ClipGame s = make_clip_game();
  Probe done;
  s.game.clip_runtime.instance_closures[s.clip] = counting(done, true);
  invoke_instance_closure(s.game, s.clip);
  EXPECT_TRUE(done.dropped());
  EXPECT_FALSE(s.game.clip_runtime.instance_closures.contains(s.clip));

  Probe old_probe;
  Probe successor;
  // The closure replaces itself during the call. The successor stays and the old closure is
  // destroyed.
  s.game.clip_runtime.instance_closures[s.clip] = [token = std::exchange(old_probe.token, nullptr),
                                                   &successor](GameState& game, InstanceId id) {
    game.clip_runtime.instance_closures[id] = counting(successor, false);
    return false;
  };
  invoke_instance_closure(s.game, s.clip);
  EXPECT_TRUE(old_probe.dropped());
  EXPECT_FALSE(successor.dropped());
}

TEST(MouseSlots, SlotClosuresStayWhateverTheyReturn) {
  ClipGame s = make_clip_game();
  Probe finishing;
  Probe going_on;
  // For mouse slots, returning true finishes nothing: both closures are kept and run in each of
  // the two rounds.
  mouse_slots_of(s.game, s.clip).rollover = counting(finishing, true);
  mouse_slots_of(s.game, s.clip).release_away = counting(going_on, false);
  for (int i = 0; i < 2; ++i) {
    invoke_mouse_slot(s.game, s.clip, MouseSlot::Rollover);
    invoke_mouse_slot(s.game, s.clip, MouseSlot::ReleaseAway);
  }
  invoke_mouse_slot(s.game, s.clip, MouseSlot::Rollout);    // empty slot: nothing
  invoke_mouse_slot(s.game, s.other, MouseSlot::Rollover);  // no entry: nothing
  EXPECT_EQ(finishing.calls(), 2);
  EXPECT_EQ(going_on.calls(), 2);
  // Invoking an empty slot or an absent entry creates nothing: rollout stays empty and other gets
  // no entry.
  EXPECT_FALSE(s.game.clip_runtime.mouse_slots[s.clip].rollout.has_value());
  EXPECT_FALSE(s.game.clip_runtime.mouse_slots.contains(s.other));
}

TEST(MouseSlots, RefillingTheSlotKeepsTheNewClosureAndErasingTheEntryDropsTheOld) {
  ClipGame s = make_clip_game();
  Probe old_probe;
  Probe successor;
  // The closure refills its own slot during the call, and the refill wins over putting the old
  // closure back.
  mouse_slots_of(s.game, s.clip).rollout = [token = std::exchange(old_probe.token, nullptr),
                                            &successor](GameState& game, InstanceId id) {
    mouse_slots_of(game, id).rollout = counting(successor, false);
    return false;
  };
  invoke_mouse_slot(s.game, s.clip, MouseSlot::Rollout);
  EXPECT_TRUE(old_probe.dropped());
  invoke_mouse_slot(s.game, s.clip, MouseSlot::Rollout);
  EXPECT_EQ(successor.calls(), 1);

  Probe erasing;
  // This closure erases its whole entry. The old closure is then dropped, and putting it back does
  // not recreate the entry.
  mouse_slots_of(s.game, s.other).rollover = [token = std::exchange(erasing.token, nullptr)](
                                                 GameState& game, InstanceId id) {
    game.clip_runtime.mouse_slots.erase(id);
    return false;
  };
  invoke_mouse_slot(s.game, s.other, MouseSlot::Rollover);
  EXPECT_TRUE(erasing.dropped());
  EXPECT_FALSE(s.game.clip_runtime.mouse_slots.contains(s.other));
}

TEST(MouseSlots, AnEntryErasedAndMadeAnewDuringTheCallDoesNotTakeTheOldClosure) {
  ClipGame s = make_clip_game();
  Probe recreating;
  Probe other_slot;
  // Erasing and recreating the entry during the call yields a new, empty entry. The put-back must
  // not treat it as the entry the closure came from, so its rollover stays empty.
  mouse_slots_of(s.game, s.clip).rollover = [token = std::exchange(recreating.token, nullptr)](
                                                GameState& game, InstanceId id) {
    game.clip_runtime.mouse_slots.erase(id);
    mouse_slots_of(game, id);  // a new, empty entry
    return false;
  };
  invoke_mouse_slot(s.game, s.clip, MouseSlot::Rollover);
  EXPECT_TRUE(recreating.dropped());
  ASSERT_TRUE(s.game.clip_runtime.mouse_slots.contains(s.clip));
  EXPECT_FALSE(s.game.clip_runtime.mouse_slots.at(s.clip).rollover.has_value());

  // The same when a closure of another slot of the new entry runs inside the call, and an
  // entry that survives a nested call still takes its closure back.
  Probe nested;
  Probe inner;
  // The old entry's rollout closure is erased along with the entry, so other_slot expires.
  mouse_slots_of(s.game, s.other).rollout = counting(other_slot, false);
  mouse_slots_of(s.game, s.other).rollover = [token = std::exchange(nested.token, nullptr)](
                                                 GameState& game, InstanceId id) {
    game.clip_runtime.mouse_slots.erase(id);
    // The new entry gets a fresh rollout, which the nested invoke runs and puts back because its
    // entry survived that nested call.
    mouse_slots_of(game, id).rollout =
        InstanceClosure([](GameState&, InstanceId) { return false; });
    invoke_mouse_slot(game, id, MouseSlot::Rollout);
    return false;
  };
  invoke_mouse_slot(s.game, s.other, MouseSlot::Rollover);
  EXPECT_TRUE(nested.dropped());
  EXPECT_TRUE(other_slot.dropped());
  EXPECT_FALSE(s.game.clip_runtime.mouse_slots.at(s.other).rollover.has_value());
  EXPECT_TRUE(s.game.clip_runtime.mouse_slots.at(s.other).rollout.has_value());

  // The rollout closure invokes rollover on the same entry. Both closures return to their slots,
  // and calls_running is zero again once the calls unwind.
  mouse_slots_of(s.game, s.button).rollover = counting(inner, false);
  mouse_slots_of(s.game, s.button).rollout = [](GameState& game, InstanceId id) {
    invoke_mouse_slot(game, id, MouseSlot::Rollover);
    return false;
  };
  invoke_mouse_slot(s.game, s.button, MouseSlot::Rollout);
  EXPECT_EQ(inner.calls(), 1);
  EXPECT_TRUE(s.game.clip_runtime.mouse_slots.at(s.button).rollover.has_value());
  EXPECT_TRUE(s.game.clip_runtime.mouse_slots.at(s.button).rollout.has_value());
  EXPECT_EQ(s.game.clip_runtime.mouse_slots.at(s.button).calls_running, 0u);
}

TEST(MouseSlots, MakeEveryNonButtonAPickTarget) {
  ClipGame s = make_clip_game();
  remove_instance(s.game.display_list, s.other);
  // mouse_slots_of makes an empty entry for any id, even a vacant slot or 9999, and marks every id
  // except the button as mouse-enabled.
  for (const InstanceId id : {s.button, s.clip, s.shape, s.other, InstanceId{9999}}) {
    const MouseSlots& slots = mouse_slots_of(s.game, id);
    EXPECT_FALSE(slots.rollover || slots.rollout || slots.release_away) << id;
    EXPECT_EQ(s.game.clip_runtime.mouse_enabled.contains(id), id != s.button) << id;
  }
  // Five entries, one per id looked up; the fixture starts with none.
  EXPECT_EQ(s.game.clip_runtime.mouse_slots.size(), 5u);
}

TEST(CurrentTask, RunsWithItsBoundInstanceUntilItFinishes) {
  ClipGame s = make_clip_game();
  poll_current_task(s.game);  // none: nothing

  int calls = 0;
  InstanceId seen = 0;
  // The task returns true on its second call, so it stays after the first poll and is cleared
  // after the second.
  s.game.clip_runtime.current_task = CurrentTask{s.clip, [&](GameState&, InstanceId id) {
                                                   seen = id;
                                                   return ++calls == 2;
                                                 }};
  poll_current_task(s.game);
  ASSERT_TRUE(s.game.clip_runtime.current_task.has_value());
  EXPECT_EQ(s.game.clip_runtime.current_task->instance, s.clip);
  remove_instance(s.game.display_list, s.clip);  // no liveness test
  poll_current_task(s.game);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, s.clip);
  EXPECT_FALSE(s.game.clip_runtime.current_task.has_value());
}

TEST(CurrentTask, ANewTaskSetDuringTheCallReplacesTheOldOne) {
  ClipGame s = make_clip_game();
  Probe old_probe;
  Probe successor;
  s.game.clip_runtime.current_task = CurrentTask{
      s.clip, [token = std::exchange(old_probe.token, nullptr), &successor, &s](GameState& game,
                                                                                InstanceId) {
        // The task replaces current_task with one bound to other during the call. The old closure
        // is destroyed, and the new task is kept and polled once.
        game.clip_runtime.current_task = CurrentTask{s.other, counting(successor, false)};
        return false;
      }};
  poll_current_task(s.game);
  EXPECT_TRUE(old_probe.dropped());
  ASSERT_TRUE(s.game.clip_runtime.current_task.has_value());
  EXPECT_EQ(s.game.clip_runtime.current_task->instance, s.other);
  poll_current_task(s.game);
  EXPECT_EQ(successor.calls(), 1);
}

TEST(Variables, SetInsertsAndReplacesPerInstanceAndName) {
  ClipGame s = make_clip_game();
  // Keys are instance plus name, and names are case-sensitive. The third call replaces the clip's
  // score and the fourth adds Score, which leaves three entries.
  set_variable(s.game, s.clip, "score", "10");
  set_variable(s.game, s.other, "score", "20");
  set_variable(s.game, s.clip, "score", "30");
  set_variable(s.game, s.clip, "Score", "40");
  EXPECT_EQ(s.game.clip_runtime.variables.size(), 3u);
  // The extra parentheses keep the braced key's comma from splitting the macro arguments.
  EXPECT_EQ((s.game.clip_runtime.variables[{s.clip, "score"}]), "30");
  EXPECT_EQ((s.game.clip_runtime.variables[{s.other, "score"}]), "20");
  EXPECT_EQ((s.game.clip_runtime.variables[{s.clip, "Score"}]), "40");
}

TEST(ColorTransform, AllAbsentStillHandsTheTransformToScripts) {
  ClipGame s = make_clip_game();
  // With every component absent, the slot is still marked as script-transformed while its
  // transform stays the identity.
  set_color_transform(s.game.display_list.slots, s.clip, AsColorTransform{});
  EXPECT_TRUE(slot(s.game, s.clip).script_transform);
  EXPECT_EQ(slot(s.game, s.clip).color_transform, IDENTITY_COLOR_TRANSFORM);

  remove_instance(s.game.display_list, s.other);
  // A vacated slot and an id past the slab are ignored, so the slab keeps its five slots.
  set_color_transform(s.game.display_list.slots, s.other, AsColorTransform{});
  set_color_transform(s.game.display_list.slots, 9999, AsColorTransform{});
  EXPECT_EQ(s.game.display_list.slots.size(), 5u);  // nothing appended for either
}

TEST(ColorTransform, SetsPresentFiniteComponentsOnly) {
  ClipGame s = make_clip_game();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  AsColorTransform values;
  values.ra = 50;
  values.rb = 255;
  values.ga = nan;
  values.gb = -inf;
  values.ba = 0;
  values.bb = 33;
  values.aa = 250;
  // Multipliers are divided by 100 and offsets by 255. So 50 becomes 0.5, 255 becomes 1, 33
  // becomes 33/255 and 250 becomes 2.5 with no cap. NaN and -inf are skipped, leaving green at the
  // identity's 1 and 0.
  set_color_transform(s.game.display_list.slots, s.clip, values);
  const ColorTransform& ct = slot(s.game, s.clip).color_transform;
  EXPECT_EQ(ct.mult.r, 0.5f);
  EXPECT_EQ(ct.add.r, 1.0f);
  EXPECT_EQ(ct.mult.g, 1.0f);
  EXPECT_EQ(ct.add.g, 0.0f);
  EXPECT_EQ(ct.mult.b, 0.0f);
  EXPECT_EQ(ct.add.b, static_cast<float>(33.0 / 255.0));
  EXPECT_EQ(ct.mult.a, 2.5f);
  EXPECT_EQ(ct.add.a, 0.0f);  // absent
}

TEST(ColorTransform, FiniteValuesPastTheFloatRangeClampToIt) {
  ClipGame s = make_clip_game();
  AsColorTransform values;
  values.ra = 1e300;
  values.rb = -1e300;
  values.ga = std::numeric_limits<double>::max();
  // 1e300 / 100 and -1e300 / 255 are still far beyond float range, so they clamp to float max and
  // lowest.
  set_color_transform(s.game.display_list.slots, s.clip, values);
  const ColorTransform& ct = slot(s.game, s.clip).color_transform;
  EXPECT_EQ(ct.mult.r, std::numeric_limits<float>::max());
  EXPECT_EQ(ct.add.r, std::numeric_limits<float>::lowest());
  EXPECT_EQ(ct.mult.g, std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace velmora
