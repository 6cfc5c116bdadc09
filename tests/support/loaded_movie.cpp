/*
 * Loads SWF bytes through the program's own loader, turning a LoadError into a non-fatal test
 * failure and a null result.
 */
#include "support/loaded_movie.h"

#include <gtest/gtest.h>

#include <variant>

#include "main/load_movie.h"

namespace velmora::test {

std::shared_ptr<const Movie> loaded_movie(const Bytes& file) {
  auto movie = load_movie_file(file);
  if (const auto* error = std::get_if<LoadError>(&movie)) {
    ADD_FAILURE() << "the movie does not load: " << error->message;
    return nullptr;
  }
  return std::get<std::shared_ptr<const Movie>>(movie);
}

}  // namespace velmora::test
