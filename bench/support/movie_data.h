#pragma once
// A large synthetic movie for the load benchmarks: shapes, texts, sprites and a main timeline.
#include <cstdint>

#include "support/swf_builder.h"

namespace velmora::bench {

enum Mix : int64_t {
  WHOLE_MOVIE = 0,     // about 20 MB a scale: shapes, texts, sprites and a main timeline
  TIMELINES_ONLY = 1,  // the sprites alone: the walker's own tags, few definition bytes
};

// The largest scale whose character ids all fit in 16 bits.
inline constexpr unsigned MAX_MOVIE_SCALE = 4;

// The tag stream after the header. Scale 1 is 18.65 MB of tags for the whole movie; scale n
// has n times the definitions and sprites, each with its own id, and the same main timeline.
// Throws std::invalid_argument for a scale of 0 or above MAX_MOVIE_SCALE.
test::Bytes make_tag_data(Mix mix, unsigned scale);

// A whole CWS file around the tags: signature, version, length, then the zlib-compressed
// stage rectangle (800 x 600), frame rate (24), frame count (100) and tags.
test::Bytes make_compressed_swf(const test::Bytes& tags);

}  // namespace velmora::bench
