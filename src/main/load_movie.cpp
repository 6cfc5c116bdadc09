#include "main/load_movie.h"

#include <utility>

namespace velmora {

std::variant<std::shared_ptr<const Movie>, LoadError> load_movie(std::span<const uint8_t> tags,
                                                                 float stage_width,
                                                                 float stage_height,
                                                                 float frame_rate) {
  auto movie = std::make_shared<Movie>();
  movie->stage_width = stage_width;
  movie->stage_height = stage_height;
  movie->frame_rate = frame_rate;
  movie->background = Rgba{1, 1, 1, 1};
  movie->main_timeline = new_sprite_definition();
  auto result = parse_tags(*movie, tags);
  if (auto* error = std::get_if<LoadError>(&result)) return std::move(*error);
  movie->main_timeline = std::move(std::get<SpriteDefinition>(result));
  return std::shared_ptr<const Movie>(std::move(movie));
}

}  // namespace velmora
