#pragma once
// Timeline playback: moving a sprite to a frame in either direction, the per-tick advance of
// every playing timeline, and the queue of frame events and sound starts for the script pump.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "display/display_list.h"
#include "swf/sprite_definition.h"

namespace velmora {

// Frame 0 acts as 1; a frame past the end goes to the last one. Going forward applies the tags
// frame by frame; going backward rebuilds from frame 1 and reconciles with the children there.
// Only the target frame queues its event and sounds. Does not touch playing.
void goto_frame(DisplayList& list, InstanceId id, uint16_t frame);

// One tick for the instance and then, depth first, for the children it had before the tick.
void advance_frames(DisplayList& list, InstanceId id);

void queue_frame_events(DisplayList& list, InstanceId id, uint16_t frame,
                        std::span<const SoundStart> sound_starts);

// The number of frames a sprite instance plays: at least 1.
size_t frame_count(const DisplayList& list, InstanceId id);

}  // namespace velmora
