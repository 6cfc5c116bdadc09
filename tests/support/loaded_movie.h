#pragma once
// A movie written as SWF bytes, loaded the way the program loads its file.
#include <memory>

#include "support/swf_builder.h"
#include "swf/movie.h"

namespace velmora::test {

// The loaded movie, or null after a test failure that gives the load error.
std::shared_ptr<const Movie> loaded_movie(const Bytes& file);

}  // namespace velmora::test
