#pragma once
// The step of start-up after the header: the tag stream becomes the shared Movie.
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "swf/movie.h"
#include "swf/records.h"

namespace velmora {

// tags: the body from the first byte after the header's frame count; slack: how many bytes
// readable in memory follow it (SWF_BODY_PADDING for a body from open_swf_container). The
// background starts opaque white; a LoadError is the whole text start-up shows.
std::variant<std::shared_ptr<const Movie>, LoadError> load_movie(std::span<const uint8_t> tags,
                                                                 float stage_width,
                                                                 float stage_height,
                                                                 float frame_rate,
                                                                 uint64_t slack = 0);

// A whole SWF file's bytes through container, header and tag walk, as start-up reads the
// accepted file (without discovery, acceptance or the settings file).
std::variant<std::shared_ptr<const Movie>, LoadError> load_movie_file(
    std::span<const uint8_t> file);

}  // namespace velmora
