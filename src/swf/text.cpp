/*
 * Decodes font, static-text and edit-text definitions from a SwfReader into structures whose
 * containers allocate from the caller's memory resource. The font and static-text readers first
 * collect offsets, outline edges, runs and glyphs in per-thread scratch vectors that keep their
 * capacity between definitions. They then copy each result into a pmr container of exact size.
 * Each reader returns nullopt when its reader has failed by the end, so no half-read definition
 * leaves this file. append_glyph builds a StaticText one glyph at a time, starting a new run only
 * when the state changes.
 */
#include "swf/text.h"

namespace velmora {

namespace {

// What the text readers build before they copy it out at its exact size, kept from definition
// to definition.
struct TextScratch {
  std::vector<uint32_t> offsets;
  std::vector<Edge> edges;
  std::vector<Segment> outline;
  std::vector<GlyphRun> runs;
  std::vector<PlacedGlyph> glyphs;
};

// Each thread has its own scratch, so readers on different threads never share vectors. Within a
// thread, the contents hold only until the next definition of the same kind is read.
TextScratch& text_scratch() {
  thread_local TextScratch scratch;
  return scratch;
}

}  // namespace

std::optional<Font> read_define_font3(SwfReader& reader, std::pmr::memory_resource* memory) {
  const uint8_t flags = reader.u8();
  reader.u8();  // language
  const uint8_t name_length = reader.u8();
  reader.bytes(name_length);
  const uint16_t glyph_count = reader.u16();
  if (reader.failed) return std::nullopt;
  const bool has_layout = flags & 0x80;

  // Offsets count from the start of the glyph data and must stay inside it.
  SwfReader area = reader.part(reader.pos(), reader.remaining());
  // The rest of the tag is read through area alone, so the outer reader is moved to its end
  // whether or not the glyph data uses every byte.
  reader.seek(reader.data.size());
  GlyphOffsetReader offset_reader{&area, (flags & 0x08) != 0};
  TextScratch& scratch = text_scratch();
  std::vector<uint32_t>& offsets = scratch.offsets;
  // One offset more than glyphs: offsets[i + 1] ends glyph i, and the last offset marks where the
  // code table starts. For example, 3 glyphs read 4 offsets.
  offsets.resize(size_t{glyph_count} + 1);
  for (size_t i = 0; i < offsets.size() && !area.failed; ++i) {
    offsets[i] = next_glyph_offset(offset_reader);
  }
  if (area.failed) return std::nullopt;

  Font font{.glyphs = std::pmr::vector<Glyph>(memory),
            .code_map = std::pmr::unordered_map<uint16_t, size_t>(memory)};
  font.glyphs.reserve(glyph_count);
  std::vector<Edge>& edges = scratch.edges;
  std::vector<Segment>& outline = scratch.outline;
  for (size_t i = 0; i < glyph_count; ++i) {
    // Rejecting decreasing offsets and ends past the data keeps the part below from getting a
    // wrapped-around length or reaching outside area.
    if (offsets[i + 1] < offsets[i] || offsets[i + 1] > area.data.size()) return std::nullopt;
    SwfReader shape_reader = area.part(offsets[i], offsets[i + 1] - offsets[i]);
    if (!read_shape_edges(shape_reader, edges)) return std::nullopt;
    // An outline edge separates the glyph from the outside: exactly one side is filled.
    outline.clear();
    for (const Edge& edge : edges) {
      // An edge with fill0 = 1 and fill1 = 0 is kept. One with both sides filled or neither is
      // inside the glyph or outside it, and is dropped.
      if ((edge.fill0 != 0) != (edge.fill1 != 0)) outline.push_back(edge.segment);
    }
    // The advance stays 0 unless the layout block below sets it.
    font.glyphs.push_back(
        Glyph{std::pmr::vector<Segment>(outline.begin(), outline.end(), memory), 0});
  }

  if (offsets.back() > area.data.size()) return std::nullopt;
  area.seek(offsets.back());
  font.code_map.reserve(glyph_count);
  for (size_t i = 0; i < glyph_count && !area.failed; ++i) {
    font.code_map[area.u16()] = i;  // a repeated code keeps the later glyph
  }
  if (has_layout) {
    font.ascent = twips_to_pixels(area.u16());
    font.descent = twips_to_pixels(area.u16());
    area.u16();  // leading
    for (size_t i = 0; i < glyph_count && !area.failed; ++i) {
      font.glyphs[i].advance = twips_to_pixels(static_cast<int16_t>(area.u16()));
    }
  }
  if (area.failed) return std::nullopt;
  font.em_size = FONT_EM_SIZE;
  return font;
}

void append_glyph(StaticText& text, const GlyphEntry& entry) {
  GlyphRun* run = text.runs.empty() ? nullptr : &text.runs.back();
  // A new run also starts when the last run does not end at the glyph list's end. That keeps every
  // run's glyphs contiguous, which for_each_glyph relies on when it indexes first_glyph + g.
  if (run == nullptr || run->color != entry.color || run->y != entry.y ||
      run->height != entry.height || run->font_id != entry.font_id ||
      run->first_glyph + run->glyph_count != text.glyphs.size()) {
    // The pointer from emplace_back stays valid for the increment below because no other run is
    // added in between.
    run = &text.runs.emplace_back(GlyphRun{entry.color, entry.y, entry.height,
                                           static_cast<uint32_t>(text.glyphs.size()), 0,
                                           entry.font_id});
  }
  text.glyphs.push_back(PlacedGlyph{entry.glyph_index, entry.x});
  ++run->glyph_count;
}

std::optional<StaticText> read_define_text(SwfReader& reader, int version,
                                           std::pmr::memory_resource* memory) {
  const Rect bounds = rect(reader);
  const Matrix text_matrix = matrix(reader);
  TextScratch& scratch = text_scratch();
  std::vector<GlyphRun>& runs = scratch.runs;
  std::vector<PlacedGlyph>& glyphs = scratch.glyphs;
  runs.clear();
  glyphs.clear();
  // These are the bit widths of each glyph entry's index and advance fields.
  const uint8_t glyph_bits = reader.u8();
  const uint8_t advance_bits = reader.u8();

  // The running state carries from record to record; x keeps accumulating advances.
  Rgba color{0, 0, 0, 1};
  uint16_t font_id = 0;
  float height = 0;
  float x = 0;
  float y = 0;
  while (!reader.failed) {
    // Records start on a byte boundary, but the glyph entries before them are bit-packed.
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
    // A record with zero glyphs still changes the running font, colour and position for the
    // records after it.
    if (count == 0 || reader.failed) continue;
    // The run is pushed with its full count before its glyphs are read. If reading fails partway,
    // the reader's failed flag makes the function return nullopt, so the mismatch is never
    // returned.
    runs.push_back(
        GlyphRun{color, y, height, static_cast<uint32_t>(glyphs.size()), count, font_id});
    for (unsigned i = 0; i < count && !reader.failed; ++i) {
      const uint32_t index = reader.bits(glyph_bits);
      const int32_t advance = reader.sbits(advance_bits);
      glyphs.push_back(PlacedGlyph{index, x});
      // Each glyph sits at x before its own advance is added, so a glyph's advance moves only the
      // glyphs after it.
      x += twips_to_pixels(advance);
    }
  }
  if (reader.failed) return std::nullopt;
  return StaticText{bounds, text_matrix,
                    std::pmr::vector<GlyphRun>(runs.begin(), runs.end(), memory),
                    std::pmr::vector<PlacedGlyph>(glyphs.begin(), glyphs.end(), memory)};
}

std::optional<EditText> read_define_edit_text(SwfReader& reader,
                                              std::pmr::memory_resource* memory) {
  EditText edit{.bounds = rect(reader),
                .font_id = std::nullopt,
                .variable_name = std::pmr::string(memory),
                .initial_text = std::pmr::string(memory)};
  const uint8_t flags1 = reader.u8();
  const uint8_t flags2 = reader.u8();
  const bool has_text = flags1 & 0x80;
  const bool has_text_color = flags1 & 0x04;
  const bool has_max_length = flags1 & 0x02;
  const bool has_font = flags1 & 0x01;
  const bool has_font_class = flags2 & 0x80;
  const bool has_layout = flags2 & 0x20;
  edit.word_wrap = flags1 & 0x40;
  edit.html = flags2 & 0x02;
  if (has_font) edit.font_id = reader.u16();
  // The font class name and the maximum length are read only to step past them.
  if (has_font_class) swf_string(reader);
  if (has_font) edit.height = twips_to_pixels(reader.u16());
  if (has_text_color) edit.color = rgba(reader);
  if (has_max_length) reader.u16();
  if (has_layout) {
    const uint8_t align = reader.u8();
    // Any value above 3 falls back to 0, so for example 7 becomes left alignment.
    edit.align = align <= 3 ? align : 0;
    edit.left_margin = twips_to_pixels(reader.u16());
    edit.right_margin = twips_to_pixels(reader.u16());
    reader.u16();  // indent
    edit.leading = twips_to_pixels(static_cast<int16_t>(reader.u16()));
  }
  // Read straight into the definition's memory; a STRING without its zero byte fails the reader.
  if (auto name = read_string(reader, memory)) edit.variable_name = std::move(*name);
  if (has_text) {
    if (auto text = read_string(reader, memory)) edit.initial_text = std::move(*text);
  }
  // This also catches a string that has no terminating zero byte.
  if (reader.failed) return std::nullopt;
  return edit;
}

}  // namespace velmora
