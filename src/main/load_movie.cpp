/*
 * Builds the shared Movie from an SWF tag stream, given either directly or as a whole file that
 * goes through the container and header readers first. load_movie sets the stage size, frame rate
 * and background, then passes the Movie by reference to parse_tags. A std::bad_alloc during
 * parsing becomes a LoadError carrying NO_MEMORY_ERROR instead of escaping.
 */
#include "main/load_movie.h"

#include <new>
#include <utility>

#include "main/swf_container.h"

namespace velmora {

namespace {

// A definition may ask for more than the machine has (a bitmap's pixels, say): the load then
// ends with its message, not the process with an exception.
std::variant<SpriteDefinition, LoadError> parse_within_memory(Movie& movie,
                                                              std::span<const uint8_t> tags,
                                                              uint64_t slack) {
  try {
    return parse_tags(movie, tags, slack);
  } catch (const std::bad_alloc&) {
    return LoadError{NO_MEMORY_ERROR};
  }
}

}  // namespace

std::variant<std::shared_ptr<const Movie>, LoadError> load_movie(std::span<const uint8_t> tags,
                                                                 float stage_width,
                                                                 float stage_height,
                                                                 float frame_rate, uint64_t slack) {
  auto movie = std::make_shared<Movie>();
  movie->stage_width = stage_width;
  movie->stage_height = stage_height;
  movie->frame_rate = frame_rate;
  movie->background = Rgba{1, 1, 1, 1};
  // main_timeline holds an empty definition while parse_tags runs, and the parsed one replaces it
  // only on success.
  movie->main_timeline = new_sprite_definition();
  auto result = parse_within_memory(*movie, tags, slack);
  if (auto* error = std::get_if<LoadError>(&result)) return std::move(*error);
  movie->main_timeline = std::move(std::get<SpriteDefinition>(result));
  // The Movie becomes shared and const only after a successful parse. On error the half-built
  // Movie is dropped with this function's local pointer.
  return std::shared_ptr<const Movie>(std::move(movie));
}

std::variant<std::shared_ptr<const Movie>, LoadError> load_movie_file(
    std::span<const uint8_t> file) {
  auto body = open_swf_container(file);
  if (auto* error = std::get_if<LoadError>(&body)) return std::move(*error);
  const auto& bytes = std::get<SwfBody>(body);
  auto header = read_swf_header(bytes);
  if (auto* error = std::get_if<LoadError>(&header)) return std::move(*error);
  const SwfHeader& h = std::get<SwfHeader>(header);
  // bytes is still alive here, so the subspan into it stays valid for the whole parse.
  return load_movie(std::span<const uint8_t>(bytes).subspan(h.tag_offset), h.width, h.height,
                    h.frame_rate, SWF_BODY_PADDING);
}

}  // namespace velmora
