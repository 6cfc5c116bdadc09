#pragma once
// One entry of the movie's character dictionary, and the dispatch that reads definitions.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "swf/bitmap.h"
#include "swf/reader.h"
#include "swf/shape.h"
#include "swf/sprite_definition.h"
#include "swf/text.h"

namespace velmora {

struct Shape {
  std::pmr::vector<PathGroup> groups;
  Rect bounds;
};

// Edges stay raw: the renderer interpolates them by ratio and groups them at draw time.
struct MorphShape {
  std::pmr::vector<MorphFillStyle> fill_styles;
  std::pmr::vector<MorphLineStyle> line_styles;
  std::pmr::vector<Edge> start_edges;
  std::pmr::vector<Edge> end_edges;
  Rect start_bounds;
  Rect end_bounds;
};

// states: bit 0 up, bit 1 over, bit 2 down, bit 3 hit test.
struct ButtonRecord {
  ColorTransform color_transform;
  Matrix matrix;
  uint16_t character_id = 0;
  uint16_t depth = 0;  // as stored in the file
  uint8_t states = 0;
};

struct Button {
  std::pmr::vector<ButtonRecord> records;
};

enum class SoundFormat : uint8_t { Pcm, Adpcm, Mp3, Nellymoser, Unsupported };

inline constexpr uint32_t SOUND_RATES[4] = {5512, 11025, 22050, 44100};

struct Sound {
  std::pmr::vector<uint8_t> data;
  uint32_t sample_rate = 0;
  uint32_t sample_count = 0;
  SoundFormat format = SoundFormat::Unsupported;
  uint8_t format_code = 0;
  bool is_16bit = false;
  bool stereo = false;
};

using Sprite = SpriteDefinition;

// One definition as read, before the movie files it by kind.
using Character =
    std::variant<Shape, MorphShape, Bitmap, Font, StaticText, EditText, Button, Sound, Sprite>;

// The kinds of the dictionary, in the order of Character's alternatives after None.
enum class CharacterKind : uint8_t {
  None,
  Shape,
  MorphShape,
  Bitmap,
  Font,
  StaticText,
  EditText,
  Button,
  Sound,
  Sprite
};

// Where the definition of a character id lives: its kind's array and its index there.
struct CharacterRef {
  CharacterKind kind = CharacterKind::None;
  uint32_t index = 0;
  bool operator==(const CharacterRef&) const = default;
};

// Reads one definition tag body; nothing for codes it does not define or for any malformed body.
// bitmap_bytes is the movie's count of decoded bitmap bytes (see BITMAP_BUDGET). The
// definition's containers allocate from memory.
std::optional<std::pair<uint16_t, Character>> parse_definition(
    uint16_t code, SwfReader& reader, uint64_t& bitmap_bytes,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
// The same for a definition read on its own, with the whole budget.
std::optional<std::pair<uint16_t, Character>> parse_definition(uint16_t code, SwfReader& reader);

// The twelve definition codes whose failure fails the load.
bool is_definition_code(uint16_t code);

}  // namespace velmora
