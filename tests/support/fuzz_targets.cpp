/*
 * Fuzz entry points for the loaders and decoders. Each takes raw bytes, uses its first bytes as
 * switches where it needs them, and runs the code under test. It returns a FuzzFault describing
 * the first broken bound, or nullopt when the input is refused or every check holds. Input the
 * code under test refuses is not a fault; only an impossible result is. fuzz_targets lists every
 * entry by name in one static table.
 */
#include "support/fuzz_targets.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "audio/adpcm.h"
#include "audio/decode.h"
#include "audio/mixer.h"
#include "audio/nellymoser.h"
#include "draw/edit_text.h"
#include "game/save/json.h"
#include "main/load_movie.h"
#include "main/swf_container.h"
#include "render/draw_character.h"
#include "render/mesh.h"
#include "support/play_briefly.h"
#include "swf/bitmap.h"
#include "swf/character.h"
#include "swf/reader.h"
#include "swf/text.h"

namespace velmora::test {
namespace {

// Example: describe("index", 9, 8) gives "index: 9 against 8".
std::string describe(const char* what, uint64_t got, uint64_t bound) {
  return std::string(what) + ": " + std::to_string(got) + " against " + std::to_string(bound);
}

// Commands draw ranges of the index list, and every index a command draws names a vertex of
// its own list (stroke vertices for a stroke, plain ones otherwise); either past its end would
// make the GPU read beyond its buffer.
FuzzFault check_mesh(const MeshBuilder& mesh) {
  const uint64_t indices = mesh.indices.size();
  if (indices > MAX_MESH_VERTICES) return describe("indices", indices, MAX_MESH_VERTICES);
  for (const MeshCommand& command : mesh.commands) {
    // Fill ranges must be whole triangles, so a zero count or one that is not a multiple of 3 is a
    // fault.
    if (command.fill_count == 0 || command.fill_count % 3 != 0) {
      return describe("fill count", command.fill_count, 3);
    }
    // Sums are widened to 64 bits so that a large first plus count cannot wrap around to a small
    // end.
    if (uint64_t{command.fill_first} + command.fill_count > indices) {
      return describe("fill range end", uint64_t{command.fill_first} + command.fill_count, indices);
    }
    if (uint64_t{command.cover_first} + command.cover_count > indices) {
      return describe("cover range end", uint64_t{command.cover_first} + command.cover_count,
                      indices);
    }
    const uint64_t vertices = command.stencil_mode == StencilMode::Stroke
                                  ? mesh.stroke_vertices.size()
                                  : mesh.vertices.size();
    // The range checks above keep i inside the index list while its values are checked against the
    // command's vertex list.
    for (const auto& [first, count] : {std::pair{command.fill_first, command.fill_count},
                                       std::pair{command.cover_first, command.cover_count}}) {
      for (uint32_t i = first; i < first + count; ++i) {
        if (mesh.indices[i] >= vertices) return describe("index", mesh.indices[i], vertices);
      }
    }
  }
  return std::nullopt;
}

// A font of the printable ASCII characters and two others, each glyph as wide as its code
// says, so that wrapping meets words of many widths.
const Font& fuzz_font() {
  static const Font font = [] {
    Font f;
    f.ascent = 900;
    f.descent = 200;
    std::vector<uint16_t> codes;
    // The 95 printable codes plus 0xE9 and 0x263A give 97 glyphs. Each advance is (code % 7 + 1) *
    // 150, so 'A' (65) gives 450.
    for (uint16_t c = 32; c < 127; ++c) codes.push_back(c);
    codes.push_back(0xE9);
    codes.push_back(0x263A);
    for (uint16_t code : codes) {
      f.code_map[code] = f.glyphs.size();
      f.glyphs.push_back(Glyph{{}, static_cast<float>((code % 7 + 1) * 150)});
    }
    return f;
  }();
  return font;
}

}  // namespace

FuzzFault fuzz_load_movie(std::span<const uint8_t> input) {
  auto body = open_swf_container(input);
  auto* bytes = std::get_if<SwfBody>(&body);
  // Input that is not a container, or has no readable header, is refused rather than treated as a
  // fault.
  if (!bytes) return std::nullopt;
  auto header = read_swf_header(*bytes);
  auto* fields = std::get_if<SwfHeader>(&header);
  if (!fields) return std::nullopt;
  // A header that claims more than the body holds is a fault of the header reader.
  if (fields->tag_offset > bytes->size()) {
    return describe("tag offset", fields->tag_offset, bytes->size());
  }
  const auto tags = std::span<const uint8_t>(*bytes).subspan(fields->tag_offset);
  auto movie =
      load_movie(tags, fields->width, fields->height, fields->frame_rate, SWF_BODY_PADDING);
  // A load error is an accepted outcome; only a loaded movie is checked against its bitmap budget
  // and then played.
  if (auto* loaded = std::get_if<std::shared_ptr<const Movie>>(&movie)) {
    if ((*loaded)->bitmap_bytes > BITMAP_BUDGET) {
      return describe("decoded bitmap bytes", (*loaded)->bitmap_bytes, BITMAP_BUDGET);
    }
    play_briefly(*loaded);
  }
  return std::nullopt;
}

FuzzFault fuzz_adpcm(std::span<const uint8_t> input) {
  if (input.empty()) return std::nullopt;
  // The low bit of the first byte picks stereo, and the rest is the stream.
  const bool stereo = (input[0] & 1) != 0;
  const auto data = input.subspan(1);
  const auto samples = decode_adpcm(data, stereo);
  // Decoding must fail exactly on empty data, so either a result for empty data or a failure for
  // non-empty data is a fault.
  if (samples.has_value() == data.empty()) return std::string("only empty data fails");
  if (!samples) return std::nullopt;
  // Every sample costs at least two bits of the stream after its 2-bit code size.
  if (samples->size() > data.size() * 4) {
    return describe("samples", samples->size(), data.size() * 4);
  }
  for (float s : *samples) {
    // The range test is negated so that NaN also fails it.
    if (!(s >= -1.0f && s < 1.0f)) return std::string("sample outside -1..1");
  }
  return std::nullopt;
}

FuzzFault fuzz_nellymoser(std::span<const uint8_t> input) {
  const auto data =
      input.first(std::min<size_t>(input.size(), NELLY_FUZZ_MAX_BLOCKS * NELLY_BLOCK_BYTES));
  const std::vector<float> samples = decode_nellymoser(data);
  // Only whole blocks count: two and a half blocks of input must give exactly two blocks of
  // samples.
  const uint64_t expected = data.size() / NELLY_BLOCK_BYTES * NELLY_BLOCK_SAMPLES;
  if (samples.size() != expected) return describe("samples", samples.size(), expected);
  return std::nullopt;
}

FuzzFault fuzz_decode_sound(std::span<const uint8_t> input) {
  // The capped bytes are read as a DefineSound body; std::get relies on a successful parse holding
  // a Sound.
  SwfReader reader(input.first(std::min(input.size(), SOUND_FUZZ_MAX_BYTES)));
  auto parsed = parse_definition(14, reader);
  if (!parsed) return std::nullopt;
  Sound& sound = std::get<Sound>(parsed->second);
  if (sound.format == SoundFormat::Nellymoser) {
    sound.data.resize(std::min(sound.data.size(), NELLY_FUZZ_MAX_BLOCKS * NELLY_BLOCK_BYTES));
  }
  auto decoded = decode_sound(sound);
  if (!decoded) return std::nullopt;
  // A decode may give fewer samples than sample_count times the channel count; giving more is a
  // fault.
  const uint64_t announced = uint64_t{sound.sample_count} * (sound.stereo ? 2 : 1);
  if (decoded->samples.size() > announced) {
    return describe("decoded samples", decoded->samples.size(), announced);
  }
  // A few buffers of the sound through the mixer, as the audio thread would play it.
  Mixer mixer;
  mixer.channels = 2;
  mixer.sample_rate = 44100;
  Voice voice;
  // One voice plays the whole decoded sound into a stereo 44100 Hz mixer.
  voice.end = static_cast<double>(source_frame_count(*decoded));
  voice.sound = std::make_shared<const DecodedSound>(std::move(*decoded));
  voice.id = 1;
  mixer.voices.push_back(std::move(voice));
  std::vector<float> buffer(2 * 512);
  // Mixes up to four buffers of 512 stereo frames, stopping early once the voice list is empty.
  for (int pass = 0; pass < 4 && !mixer.voices.empty(); ++pass) {
    mix_output_buffer(mixer, buffer);
    for (float s : buffer) {
      if (!(s >= -1.0f && s <= 1.0f)) return std::string("mixed sample not finite within -1..1");
    }
  }
  return std::nullopt;
}

FuzzFault fuzz_bitmap(std::span<const uint8_t> input) {
  if (input.empty()) return std::nullopt;
  // The low bit of the first byte picks DefineBitsLossless2 (36) or DefineBitsJPEG3 (35).
  const uint16_t code = (input[0] & 1) ? 36 : 35;
  SwfReader reader(input.subspan(1));
  auto parsed = parse_definition(code, reader);
  if (!parsed) return std::nullopt;
  const Bitmap& bitmap = std::get<Bitmap>(parsed->second);
  // Decoded pixels must be RGBA, 4 bytes each, and stay within JPEG_DECODE_LIMIT; the product is
  // computed in 64 bits.
  const uint64_t expected = uint64_t{bitmap.width} * bitmap.height * 4;
  if (bitmap.rgba.size() != expected) return describe("pixel bytes", bitmap.rgba.size(), expected);
  if (expected > JPEG_DECODE_LIMIT) return describe("pixel bytes", expected, JPEG_DECODE_LIMIT);
  return std::nullopt;
}

FuzzFault fuzz_settings_json(std::span<const uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  auto first = read_settings_json(text);
  // Only text that reads at all is checked.
  if (!first) return std::nullopt;
  const std::string written = write_settings_json(*first);
  auto second = read_settings_json(written);
  if (!second) return "the written file does not read back: " + written;
  // Infinities are written as null, which the next read drops: the one change a round trip
  // may make.
  for (auto& [name, section] : *first) {
    // Only the first store is filtered, so the comparison below expects the read-back store to
    // have lost those entries already.
    std::erase_if(section, [](const auto& entry) {
      const auto* number = std::get_if<double>(&entry.second);
      return number != nullptr && !std::isfinite(*number);
    });
  }
  if (*second != *first) return "the round trip changed the store: " + written;
  return std::nullopt;
}

FuzzFault fuzz_edit_text(std::span<const uint8_t> input) {
  // The first six bytes configure the field and the rest is its text; shorter input is refused.
  if (input.size() < 6) return std::nullopt;
  EditText definition;
  definition.html = (input[0] & 1) != 0;
  definition.word_wrap = (input[0] & 2) != 0;
  // In the first byte, bit 1 is HTML, bit 2 word wrap, bits 4 and 8 the align value and bit 16 the
  // right_align argument. Example: 0x16 gives word wrap, align 1 and right_align.
  definition.align = static_cast<uint8_t>((input[0] >> 2) & 3);
  const bool right_align = (input[0] & 16) != 0;
  // Width runs from 0 to 1020 in steps of 4, margins from 0 to 63, leading from -128 to 127 and
  // height from 4 to 67.
  definition.bounds = Rect{0, 0, static_cast<float>(input[1] * 4), 40};
  definition.left_margin = input[2] % 64;
  definition.right_margin = input[3] % 64;
  definition.leading = static_cast<float>(static_cast<int8_t>(input[4]));
  definition.height = 4.0f + input[5] % 64;
  definition.font_id = 1;
  const std::string_view text(reinterpret_cast<const char*>(input.data() + 6), input.size() - 6);
  const HtmlText content = edit_text_content(definition, text, right_align);
  const Font& font = fuzz_font();
  const TextLayout layout = layout_edit_text(definition, font, content.text, content.align);
  uint64_t glyphs = 0;
  for (const LaidOutLine& line : layout.lines) {
    for (const LaidOutGlyph& glyph : line.glyphs) {
      if (glyph.glyph_index >= font.glyphs.size()) {
        return describe("glyph index", glyph.glyph_index, font.glyphs.size());
      }
      if (!std::isfinite(glyph.x) || !std::isfinite(glyph.y)) {
        return std::string("glyph position not finite");
      }
    }
    glyphs += line.glyphs.size();
  }
  // Every glyph and every line comes from at least one byte of the shown text.
  if (glyphs > content.text.size()) return describe("glyphs", glyphs, content.text.size());
  // Empty text may still lay out as one line, hence the +1.
  if (layout.lines.size() > content.text.size() + 1) {
    return describe("lines", layout.lines.size(), content.text.size() + 1);
  }
  return std::nullopt;
}

FuzzFault fuzz_shape(std::span<const uint8_t> input) {
  if (input.empty()) return std::nullopt;
  // The low two bits of the first byte pick one of four tag codes; a result that is not a Shape is
  // read as a MorphShape.
  static constexpr uint16_t CODES[4] = {2, 22, 32, 46};
  SwfReader reader(input.subspan(1));
  auto parsed = parse_definition(CODES[input[0] & 3], reader);
  if (!parsed) return std::nullopt;
  if (const auto* shape = std::get_if<Shape>(&parsed->second)) {
    return check_mesh(build_mesh(shape->groups));
  }
  const auto& morph = std::get<MorphShape>(parsed->second);
  // The morph is meshed at its start, midpoint and end, each time as a single path group.
  for (float t : {0.0f, 0.5f, 1.0f}) {
    const PathGroup group = group_paths(morph_at_ratio(morph, t));
    if (auto fault = check_mesh(build_mesh(std::span<const PathGroup>(&group, 1)))) return fault;
  }
  return std::nullopt;
}

std::span<const FuzzTarget> fuzz_targets() {
  // The table is static, so the returned span stays valid for the life of the program.
  static constexpr FuzzTarget TARGETS[] = {
      {"load_movie", fuzz_load_movie}, {"adpcm", fuzz_adpcm},
      {"nellymoser", fuzz_nellymoser}, {"decode_sound", fuzz_decode_sound},
      {"bitmap", fuzz_bitmap},         {"settings_json", fuzz_settings_json},
      {"edit_text", fuzz_edit_text},   {"shape", fuzz_shape},
  };
  return TARGETS;
}

}  // namespace velmora::test
