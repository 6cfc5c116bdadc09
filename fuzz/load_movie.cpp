// The whole loading path of a SWF file (container, header, tag walk into the Movie), then a
// few ticks of the loaded movie.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "main/load_movie.h"
#include "main/swf_container.h"
#include "support/play_briefly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  auto body = open_swf_container(std::span<const uint8_t>(data, size));
  auto* bytes = std::get_if<std::vector<uint8_t>>(&body);
  if (!bytes) return 0;
  auto header = read_swf_header(*bytes);
  auto* fields = std::get_if<SwfHeader>(&header);
  if (!fields) return 0;
  // A header that claims more than the body holds is a fault of the header reader.
  if (fields->tag_offset > bytes->size()) __builtin_trap();
  const auto tags = std::span<const uint8_t>(*bytes).subspan(fields->tag_offset);
  auto movie = load_movie(tags, fields->width, fields->height, fields->frame_rate);
  if (auto* loaded = std::get_if<std::shared_ptr<const Movie>>(&movie)) test::play_briefly(*loaded);
  return 0;
}
