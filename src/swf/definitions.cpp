/*
 * Reads the body of each supported definition tag into a Character paired with its id.
 * parse_definition reads the 16-bit id, chooses a reader by tag code, and with_id pairs a
 * successful result with that id. Shapes, morph shapes, sounds and buttons are read here; fonts,
 * texts and bitmaps use readers from the included headers. The readers build variable-length lists
 * in a per-thread scratch, then copy them into vectors of the caller's memory resource at their
 * exact size, so the scratch's capacity carries over from one definition to the next. If the
 * reader fails or a flag is refused, the reader gives nothing, and so does the whole call.
 */
#include <algorithm>
#include <vector>

#include "swf/character.h"

namespace velmora {
namespace {

// What the definition readers build before they copy it out at its exact size, kept from
// definition to definition. Its styles hold gradient stops of the caller's memory: they are
// cleared before the reader returns.
struct DefinitionScratch {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::vector<ButtonRecord> records;
  std::vector<Edge> edges;
};

// Each thread has its own scratch, so movies parsed on different threads never share these
// vectors; their capacity lasts until the thread ends.
DefinitionScratch& definition_scratch() {
  thread_local DefinitionScratch scratch;
  return scratch;
}

std::optional<Shape> read_define_shape(SwfReader& reader, int version,
                                       std::pmr::memory_resource* memory) {
  const Rect bounds = rect(reader);
  DefinitionScratch& scratch = definition_scratch();
  // Clears the fill styles on every return, failed or not, so no gradient stops from memory stay
  // in the thread's scratch after this call.
  struct ClearStyles {
    DefinitionScratch& scratch;
    ~ClearStyles() { scratch.fills.clear(); }
  } clear_styles{scratch};
  // version is 1, 2 or 3, taken from the tag code in parse_definition, and both readers receive
  // it.
  if (!read_style_arrays(reader, version, scratch.fills, scratch.lines, memory)) {
    return std::nullopt;
  }
  auto groups = read_shape_paths(reader, version, scratch.fills, scratch.lines, memory);
  if (!groups) return std::nullopt;
  return Shape{std::move(*groups), bounds};
}

// Morph style counts always allow the 0xFF extension, whatever the shape version.
uint16_t morph_style_count(SwfReader& reader) {
  const uint8_t count = reader.u8();
  // A count below 255 is the byte itself; a byte of 0xFF means the real count follows in the next
  // 16 bits.
  return count == 0xFF ? reader.u16() : count;
}

std::optional<std::pmr::vector<Edge>> read_morph_edges(SwfReader& reader,
                                                       std::pmr::memory_resource* memory) {
  std::vector<Edge>& read = definition_scratch().edges;
  if (!read_shape_edges(reader, read)) return std::nullopt;
  // The copy holds exactly the edges read, and the scratch keeps its capacity for the end edges
  // and later morphs.
  return std::pmr::vector<Edge>(read.begin(), read.end(), memory);
}

std::optional<MorphShape> read_define_morph_shape(SwfReader& reader,
                                                  std::pmr::memory_resource* memory) {
  // Every list is built on memory, so the morph's containers live in the caller's resource and not
  // the default one.
  MorphShape morph{std::pmr::vector<MorphFillStyle>(memory),
                   std::pmr::vector<MorphLineStyle>(memory),
                   std::pmr::vector<Edge>(memory),
                   std::pmr::vector<Edge>(memory),
                   Rect{},
                   Rect{}};
  morph.start_bounds = rect(reader);
  morph.end_bounds = rect(reader);
  reader.u32();  // the end edges' offset: they are read where the start edges end
  const uint16_t fill_count = morph_style_count(reader);
  // Every style takes at least one byte, so a lying count cannot reserve much.
  morph.fill_styles.reserve(std::min<uint64_t>(fill_count, reader.remaining()));
  // The loop also stops once the reader fails, so a count read from a truncated body does not run
  // through its iterations; that failure is returned after the line styles.
  for (unsigned i = 0; i < fill_count && !reader.failed; ++i) {
    auto fill = read_morph_fill_style(reader, memory);
    if (!fill) return std::nullopt;
    morph.fill_styles.push_back(std::move(*fill));
  }
  const uint16_t line_count = morph_style_count(reader);
  morph.line_styles.reserve(std::min<uint64_t>(line_count, reader.remaining()));
  for (unsigned i = 0; i < line_count && !reader.failed; ++i) {
    auto line = read_morph_line_style(reader);
    if (!line) return std::nullopt;
    morph.line_styles.push_back(*line);
  }
  if (reader.failed) return std::nullopt;
  // The end edges follow directly after the start edges, so these two reads must stay in this
  // order.
  auto start_edges = read_morph_edges(reader, memory);
  if (!start_edges) return std::nullopt;
  auto end_edges = read_morph_edges(reader, memory);
  if (!end_edges) return std::nullopt;
  morph.start_edges = std::move(*start_edges);
  morph.end_edges = std::move(*end_edges);
  return morph;
}

std::optional<Sound> read_define_sound(SwfReader& reader, std::pmr::memory_resource* memory) {
  const uint8_t flags = reader.u8();
  const uint32_t sample_count = reader.u32();
  if (reader.failed) return std::nullopt;
  Sound sound{.data = std::pmr::vector<uint8_t>(memory)};
  // The format is in bits 7–4, the rate index in bits 3–2, 16-bit in bit 1 and stereo in bit 0:
  // flags 0x2F give format 2, Mp3, at 44100 Hz, 16-bit stereo.
  sound.format_code = flags >> 4;
  sound.sample_rate = SOUND_RATES[(flags >> 2) & 3];
  sound.is_16bit = (flags & 2) != 0;
  sound.stereo = (flags & 1) != 0;
  sound.sample_count = sample_count;
  // Codes 0 and 3 both become Pcm. Nellymoser codes 4 and 5 replace the rate from the flags with
  // 16000 or 8000. Codes above 6 become Unsupported and keep their number in format_code.
  switch (sound.format_code) {
    case 0:
    case 3:
      sound.format = SoundFormat::Pcm;
      break;
    case 1:
      sound.format = SoundFormat::Adpcm;
      break;
    case 2:
      sound.format = SoundFormat::Mp3;
      break;
    case 4:
      sound.format = SoundFormat::Nellymoser;
      sound.sample_rate = 16000;
      break;
    case 5:
      sound.format = SoundFormat::Nellymoser;
      sound.sample_rate = 8000;
      break;
    case 6:
      sound.format = SoundFormat::Nellymoser;
      break;
    default:
      sound.format = SoundFormat::Unsupported;
      break;
  }
  // Everything after the header is the sound data and is copied whole; seeking to the end leaves
  // nothing unread in the body.
  const auto data = reader.rest();
  sound.data.assign(data.begin(), data.end());
  reader.seek(reader.data.size());
  return sound;
}

std::optional<Button> read_define_button2(SwfReader& reader, std::pmr::memory_resource* memory) {
  // TrackAsMenu and ActionOffset: the actions they lead to are never run from here.
  reader.u8();
  reader.u16();
  std::vector<ButtonRecord>& records = definition_scratch().records;
  // The records are appended one at a time, so the list from the previous button must be cleared
  // first.
  records.clear();
  while (!reader.failed) {
    const uint8_t flags = reader.u8();
    if (flags == 0) break;  // the end of the records, or of the data
    // Blend modes and filters are not drawn; a button that needs them is not this movie's.
    if (flags & 0x30) return std::nullopt;
    ButtonRecord record;
    record.character_id = reader.u16();
    record.depth = reader.u16();
    record.matrix = matrix(reader);
    record.color_transform = cxform_with_alpha(reader);
    // Only the low four bits are the state mask; bits 4 and 5 have already been refused.
    record.states = flags & 0x0F;
    records.push_back(record);
  }
  if (reader.failed) return std::nullopt;
  return Button{std::pmr::vector<ButtonRecord>(records.begin(), records.end(), memory)};
}

template <typename T>
std::optional<std::pair<uint16_t, Character>> with_id(uint16_t id, std::optional<T> definition) {
  if (!definition) return std::nullopt;
  return std::pair<uint16_t, Character>{id, Character{std::move(*definition)}};
}

}  // namespace

// Returns true for exactly the twelve codes that parse_definition handles; any other code reaches
// its default and gives nothing.
bool is_definition_code(uint16_t code) {
  switch (code) {
    case 2:
    case 11:
    case 14:
    case 22:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 46:
    case 75:
      return true;
    default:
      return false;
  }
}

std::optional<std::pair<uint16_t, Character>> parse_definition(uint16_t code, SwfReader& reader) {
  // A fresh count of zero gives this definition the whole BITMAP_BUDGET; the count is dropped
  // afterwards and is charged to no movie.
  uint64_t bitmap_bytes = 0;
  return parse_definition(code, reader, bitmap_bytes);
}

std::optional<std::pair<uint16_t, Character>> parse_definition(uint16_t code, SwfReader& reader,
                                                               uint64_t& bitmap_bytes,
                                                               std::pmr::memory_resource* memory) {
  // Every body starts with the id, so it is read before dispatch; a body too short to hold it
  // fails before any reader runs.
  const uint16_t id = reader.u16();
  if (reader.failed) return std::nullopt;
  switch (code) {
    // The three shape tags share one reader and differ only in version, and the two text tags
    // further down work the same way.
    case 2:
      return with_id(id, read_define_shape(reader, 1, memory));
    case 22:
      return with_id(id, read_define_shape(reader, 2, memory));
    case 32:
      return with_id(id, read_define_shape(reader, 3, memory));
    case 46:
      return with_id(id, read_define_morph_shape(reader, memory));
    case 75:
      return with_id(id, read_define_font3(reader, memory));
    case 11:
      return with_id(id, read_define_text(reader, 1, memory));
    case 33:
      return with_id(id, read_define_text(reader, 2, memory));
    case 14:
      return with_id(id, read_define_sound(reader, memory));
    case 34:
      return with_id(id, read_define_button2(reader, memory));
    case 35:
      return with_id(id, read_define_bits_jpeg3(reader, bitmap_bytes, memory));
    case 36:
      return with_id(id, read_define_bits_lossless2(reader, bitmap_bytes, memory));
    case 37:
      return with_id(id, read_define_edit_text(reader, memory));
    default:
      return std::nullopt;
  }
}

}  // namespace velmora
