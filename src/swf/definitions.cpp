#include "swf/character.h"

namespace velmora {
namespace {

std::optional<Sound> read_define_sound(SwfReader& reader) {
  auto flags = reader.read_u8();
  auto sample_count = reader.read_u32();
  if (!flags || !sample_count) return std::nullopt;
  Sound sound;
  sound.format_code = *flags >> 4;
  sound.sample_rate = SOUND_RATES[(*flags >> 2) & 3];
  sound.is_16bit = (*flags & 2) != 0;
  sound.stereo = (*flags & 1) != 0;
  sound.sample_count = *sample_count;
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
  const auto data = reader.rest();
  sound.data.assign(data.begin(), data.end());
  reader.pos = reader.data.size();
  return sound;
}

std::optional<Button> read_define_button2(SwfReader& reader) {
  // TrackAsMenu and ActionOffset: needed, but the actions they lead to are never run from here.
  if (!reader.read_u8() || !reader.read_u16()) return std::nullopt;
  Button button;
  while (true) {
    auto flags = reader.read_u8();
    if (!flags) return std::nullopt;
    if (*flags == 0) return button;
    // Blend modes and filters are not drawn; a button that needs them is not this movie's.
    if (*flags & 0x30) return std::nullopt;
    ButtonRecord record;
    auto character_id = reader.read_u16();
    auto depth = reader.read_u16();
    if (!character_id || !depth) return std::nullopt;
    auto matrix = read_matrix(reader);
    if (!matrix) return std::nullopt;
    auto color_transform = read_cxform_with_alpha(reader);
    if (!color_transform) return std::nullopt;
    record.character_id = *character_id;
    record.depth = *depth;
    record.matrix = *matrix;
    record.color_transform = *color_transform;
    record.states = *flags & 0x0F;
    button.records.push_back(record);
  }
}

template <typename T>
std::optional<std::pair<uint16_t, Character>> with_id(uint16_t id, std::optional<T> definition) {
  if (!definition) return std::nullopt;
  return std::pair<uint16_t, Character>{id, Character{std::move(*definition)}};
}

}  // namespace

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
  reader.align();
  auto id = reader.read_u16();
  if (!id) return std::nullopt;
  switch (code) {
    case 11:
      return with_id(*id, read_define_text(reader, 1));
    case 33:
      return with_id(*id, read_define_text(reader, 2));
    case 14:
      return with_id(*id, read_define_sound(reader));
    case 34:
      return with_id(*id, read_define_button2(reader));
    case 35:
      return with_id(*id, read_define_bits_jpeg3(reader));
    case 36:
      return with_id(*id, read_define_bits_lossless2(reader));
    case 37:
      return with_id(*id, read_define_edit_text(reader));
    default:
      return std::nullopt;
  }
}

}  // namespace velmora
