#include "swf/text.h"

namespace velmora {

namespace {

// What the text readers build before they copy it out at its exact size, kept from definition
// to definition.
struct TextScratch {
  std::vector<Segment> outline;
  std::vector<GlyphRun> runs;
  std::vector<PlacedGlyph> glyphs;
};

TextScratch& text_scratch() {
  thread_local TextScratch scratch;
  return scratch;
}

}  // namespace

std::optional<Font> read_define_font3(SwfReader& reader, std::pmr::memory_resource* memory) {
  auto flags = reader.read_u8();
  auto language = reader.read_u8();
  auto name_length = reader.read_u8();
  if (!flags || !language || !name_length) return std::nullopt;
  if (!reader.read_bytes(*name_length)) return std::nullopt;
  auto glyph_count = reader.read_u16();
  if (!glyph_count) return std::nullopt;
  const bool has_layout = *flags & 0x80;

  // Offsets count from the start of the glyph data and must stay inside it.
  const std::span<const uint8_t> area = reader.rest();
  reader.pos = reader.data.size();
  SwfReader area_reader(area);
  GlyphOffsetReader offset_reader{&area_reader, (*flags & 0x08) != 0};
  std::vector<uint32_t> offsets(size_t{*glyph_count} + 1);
  for (auto& offset : offsets) {
    offset = next_glyph_offset(offset_reader);
    if (offset_reader.failed) return std::nullopt;
  }

  Font font{.glyphs = std::pmr::vector<Glyph>(memory),
            .code_map = std::pmr::unordered_map<uint16_t, size_t>(memory)};
  font.glyphs.reserve(*glyph_count);
  std::vector<Segment>& outline = text_scratch().outline;
  for (size_t i = 0; i < *glyph_count; ++i) {
    if (offsets[i + 1] < offsets[i] || offsets[i + 1] > area.size()) return std::nullopt;
    SwfReader shape_reader(area.subspan(offsets[i], offsets[i + 1] - offsets[i]));
    auto groups = read_shape_records(shape_reader, 1, {}, {});
    if (!groups) return std::nullopt;
    // An outline edge separates the glyph from the outside: exactly one side is filled.
    outline.clear();
    for (const auto& group : *groups) {
      for (const auto& edge : group.edges) {
        if ((edge.fill0 != 0) != (edge.fill1 != 0)) outline.push_back(edge.segment);
      }
    }
    font.glyphs.push_back(
        Glyph{std::pmr::vector<Segment>(outline.begin(), outline.end(), memory), 0});
  }

  if (offsets.back() > area.size()) return std::nullopt;
  area_reader.pos = offsets.back();
  area_reader.align();
  font.code_map.reserve(*glyph_count);
  for (size_t i = 0; i < *glyph_count; ++i) {
    auto code = area_reader.read_u16();
    if (!code) return std::nullopt;
    font.code_map[*code] = i;  // a repeated code keeps the later glyph
  }

  if (has_layout) {
    auto ascent = area_reader.read_u16();
    auto descent = area_reader.read_u16();
    auto leading = area_reader.read_u16();
    if (!ascent || !descent || !leading) return std::nullopt;
    font.ascent = twips_to_pixels(*ascent);
    font.descent = twips_to_pixels(*descent);
    for (auto& glyph : font.glyphs) {
      auto advance = area_reader.read_i16();
      if (!advance) return std::nullopt;
      glyph.advance = twips_to_pixels(*advance);
    }
  }
  font.em_size = FONT_EM_SIZE;
  return font;
}

void append_glyph(StaticText& text, const GlyphEntry& entry) {
  GlyphRun* run = text.runs.empty() ? nullptr : &text.runs.back();
  if (run == nullptr || run->color != entry.color || run->y != entry.y ||
      run->height != entry.height || run->font_id != entry.font_id ||
      run->first_glyph + run->glyph_count != text.glyphs.size()) {
    run = &text.runs.emplace_back(GlyphRun{entry.color, entry.y, entry.height,
                                           static_cast<uint32_t>(text.glyphs.size()), 0,
                                           entry.font_id});
  }
  text.glyphs.push_back(PlacedGlyph{entry.glyph_index, entry.x});
  ++run->glyph_count;
}

std::optional<StaticText> read_define_text(SwfReader& reader, int version,
                                           std::pmr::memory_resource* memory) {
  auto bounds = read_rect(reader);
  if (!bounds) return std::nullopt;
  auto matrix = read_matrix(reader);
  if (!matrix) return std::nullopt;
  const uint8_t glyph_bits = reader.u8();
  const uint8_t advance_bits = reader.u8();

  TextScratch& scratch = text_scratch();
  std::vector<GlyphRun>& runs = scratch.runs;
  std::vector<PlacedGlyph>& glyphs = scratch.glyphs;
  runs.clear();
  glyphs.clear();
  // The running state carries from record to record; x keeps accumulating advances.
  Rgba color{0, 0, 0, 1};
  uint16_t font_id = 0;
  float height = 0;
  float x = 0;
  float y = 0;
  while (!reader.failed) {
    reader.align();
    const uint8_t flags = reader.u8();
    if (flags == 0) break;  // the end record, or the end of the data
    const bool has_font = flags & 0x08;
    if (has_font) font_id = reader.u16();
    if (flags & 0x04) color = version >= 2 ? rgba(reader) : rgb(reader);
    if (flags & 0x01) x = twips_to_pixels(static_cast<int16_t>(reader.u16()));
    if (flags & 0x02) y = twips_to_pixels(static_cast<int16_t>(reader.u16()));
    if (has_font) height = twips_to_pixels(reader.u16());
    const uint8_t count = reader.u8();
    if (count == 0 || reader.failed) continue;
    runs.push_back(
        GlyphRun{color, y, height, static_cast<uint32_t>(glyphs.size()), count, font_id});
    for (unsigned i = 0; i < count && !reader.failed; ++i) {
      const uint32_t index = reader.bits(glyph_bits);
      const int32_t advance = reader.sbits(advance_bits);
      glyphs.push_back(PlacedGlyph{index, x});
      x += twips_to_pixels(advance);
    }
  }
  if (reader.failed) return std::nullopt;
  return StaticText{*bounds, *matrix, std::pmr::vector<GlyphRun>(runs.begin(), runs.end(), memory),
                    std::pmr::vector<PlacedGlyph>(glyphs.begin(), glyphs.end(), memory)};
}

std::optional<EditText> read_define_edit_text(SwfReader& reader,
                                              std::pmr::memory_resource* memory) {
  auto bounds = read_rect(reader);
  if (!bounds) return std::nullopt;
  auto flags1 = reader.read_u8();
  auto flags2 = reader.read_u8();
  if (!flags1 || !flags2) return std::nullopt;
  const bool has_text = *flags1 & 0x80;
  const bool has_text_color = *flags1 & 0x04;
  const bool has_max_length = *flags1 & 0x02;
  const bool has_font = *flags1 & 0x01;
  const bool has_font_class = *flags2 & 0x80;
  const bool has_layout = *flags2 & 0x20;

  EditText edit{.bounds = *bounds,
                .font_id = std::nullopt,
                .variable_name = std::pmr::string(memory),
                .initial_text = std::pmr::string(memory)};
  edit.word_wrap = *flags1 & 0x40;
  edit.html = *flags2 & 0x02;
  if (has_font) {
    auto id = reader.read_u16();
    if (!id) return std::nullopt;
    edit.font_id = *id;
  }
  if (has_font_class && !read_string(reader)) return std::nullopt;
  if (has_font) {
    auto height = reader.read_u16();
    if (!height) return std::nullopt;
    edit.height = twips_to_pixels(*height);
  }
  if (has_text_color) {
    auto color = read_rgba(reader);
    if (!color) return std::nullopt;
    edit.color = *color;
  }
  if (has_max_length && !reader.read_u16()) return std::nullopt;
  if (has_layout) {
    auto align = reader.read_u8();
    auto left = reader.read_u16();
    auto right = reader.read_u16();
    auto indent = reader.read_u16();
    auto leading = reader.read_i16();
    if (!align || !left || !right || !indent || !leading) return std::nullopt;
    edit.align = *align <= 3 ? *align : 0;
    edit.left_margin = twips_to_pixels(*left);
    edit.right_margin = twips_to_pixels(*right);
    edit.leading = twips_to_pixels(*leading);
  }
  auto variable_name = read_string(reader, memory);
  if (!variable_name) return std::nullopt;
  edit.variable_name = std::move(*variable_name);
  if (has_text) {
    auto initial_text = read_string(reader, memory);
    if (!initial_text) return std::nullopt;
    edit.initial_text = std::move(*initial_text);
  }
  return edit;
}

}  // namespace velmora
