/*
 * Dispatches the pump's frame callbacks for a few small sprites, by character id, to handlers that
 * keep their state in the game record's maps. The digit, transition, music and sound clips act
 * only on certain frames and ignore the rest; the loader bar, the three-digit number and the arrow
 * area act on every call. Music clips have their sound object cleared on frame 1 and get a tune
 * set and started on frame 2 or 3.
 */
#include "game/flow/inline_sprites.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/flow/transitions.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"
#include "game/title/digit_clips.h"

namespace velmora {
namespace {

// A text given before the clip was ready is shown now, by digit frame.
void digit_clip(GameState& game, InstanceId clip, uint16_t frame) {
  // Only frame 1 sets the clip up.
  if (frame != 1) return;
  stop_instance(game, clip);
  std::optional<std::string> text;
  if (const auto entry = game.title.digit_clips.find(clip); entry != game.title.digit_clips.end()) {
    // The pending text is moved out first because the next line overwrites the entry with a ready
    // record that holds no text.
    text = std::move(entry->second.text);
  }
  game.title.digit_clips.insert_or_assign(clip, DigitClip{std::nullopt, true});
  // Runs after the entry is marked ready.
  set_digit_clip_text(game, clip, std::move(text));
}

void loader_bar(GameState& game, InstanceId bar) {
  stop_instance(game, bar);
  // Stays NaN when the bar has no mask_mc child.
  double mark = std::numeric_limits<double>::quiet_NaN();
  if (const std::optional<InstanceId> mask = find_child(game.display_list.slots, bar, "mask_mc")) {
    // The mark is the mask's current matrix ty.
    mark = static_cast<double>(occupied_slot(game.display_list.slots, *mask)->matrix.ty);
  }
  game.flow.loader_marks[bar] = mark;
}

void three_digits(GameState& game, InstanceId number) {
  // The clip is set to show 001: n1 and n2 get "0", n3 gets "1"; a missing digit child is skipped.
  const std::string one = std::to_string(1);
  const std::pair<const char*, std::string> digits[] = {
      {"n1_mc", "0"}, {"n2_mc", "0"}, {"n3_mc", one}};
  for (const auto& [name, text] : digits) {
    if (const std::optional<InstanceId> clip = find_child(game.display_list.slots, number, name)) {
      set_digit_clip_text(game, *clip, text);
    }
  }
}

void arrow_area(GameState& game, InstanceId area) {
  game.clip_runtime.arrow_cursor.insert(area);
  game.clip_runtime.mouse_enabled.insert(area);
}

void transition_clip(GameState& game, InstanceId clip, uint16_t frame) {
  switch (frame) {
    // Frame 2 hides and stops the clip; frames 24 and 40 show it again.
    case 2:
      stop_instance(game, clip);
      set_visible(game, clip, false);
      break;
    case 23:
    case 55:
      finish_transition(game, clip, "game");
      break;
    case 24:
    case 40:
      set_visible(game, clip, true);
      break;
    case 39:
      finish_transition(game, clip, "title");
      break;
    default:
      break;
  }
}

void play_tune(GameState& game, InstanceId clip, std::string name, double loop_offset,
               double volume) {
  // The new record replaces any earlier tune of this clip before the volume is set and playback
  // starts from offset 0.
  game.sound.sound_objects.insert_or_assign(clip, SoundObject{std::move(name), loop_offset});
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{clip}}, volume);
  start_sound_object(game, clip, 0);
}

void music_clip(GameState& game, InstanceId clip, uint16_t frame) {
  switch (frame) {
    case 1:
      // Without a name or loop point the playing tune no longer restarts when it ends.
      stop_instance(game, clip);
      set_visible(game, clip, false);
      game.sound.sound_objects.insert_or_assign(clip, SoundObject{});
      break;
    case 2:
      // bgm2 loops from 6.4 at volume 50, bgm1 from 24.0 at volume 25.
      play_tune(game, clip, "bgm2", 6.4, 50);
      break;
    case 3:
      play_tune(game, clip, "bgm1", 24.0, 25);
      break;
    default:
      break;
  }
}

void sound_clip(GameState& game, InstanceId clip, uint16_t frame) {
  switch (frame) {
    case 1:
      stop_instance(game, clip);
      set_visible(game, clip, false);
      // Frame 1 registers the clip in sound_clips; frame 2 steps on to frame 3, where it stops
      // again.
      game.sound.sound_clips.insert(clip);
      break;
    case 2:
      next_frame(game, clip);
      break;
    case 3:
      stop_instance(game, clip);
      break;
    default:
      break;
  }
}

}  // namespace

void run_inline_sprite_script(GameState& game, InstanceId instance, uint16_t character_id,
                              uint16_t frame) {
  switch (character_id) {
    case DIGIT_CLIP_ID:
      digit_clip(game, instance, frame);
      break;
    case LOADER_BAR_ID:
      loader_bar(game, instance);
      break;
    case THREE_DIGITS_ID:
      three_digits(game, instance);
      break;
    case ARROW_AREA_ID:
      arrow_area(game, instance);
      break;
    case TRANSITION_CLIP_ID:
      transition_clip(game, instance, frame);
      break;
    case MUSIC_CLIP_ID:
      music_clip(game, instance, frame);
      break;
    case BOUNCE_SOUND_1_ID:
    case BOUNCE_SOUND_2_ID:
      sound_clip(game, instance, frame);
      break;
    default:
      break;
  }
}

}  // namespace velmora
