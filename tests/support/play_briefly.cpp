/*
 * Builds a display list from the movie, advances the root three ticks, jumps back to frame 1, then
 * hit-tests the stage centre and computes the root's bounds, discarding both results.
 */
#include "support/play_briefly.h"

#include "base/geometry.h"
#include "display/bounds.h"
#include "display/display_list.h"
#include "display/hit_test.h"
#include "display/timeline.h"

namespace velmora::test {

void play_briefly(std::shared_ptr<const Movie> movie) {
  // The stage size is read before movie is moved into the list.
  const float cx = movie->stage_width * 0.5f;
  const float cy = movie->stage_height * 0.5f;
  DisplayList list = new_display_list(std::move(movie));
  for (int tick = 0; tick < 3; ++tick) advance_frames(list, list.root);
  goto_frame(list, list.root, 1);
  static_cast<void>(hit_test(list, list.root, cx, cy));
  static_cast<void>(instance_bounds(list, list.root, IDENTITY_MATRIX));
}

}  // namespace velmora::test
