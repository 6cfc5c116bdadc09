/*
 * Tests parse_definition on the text definitions: DefineText and DefineText2 (codes 11 and 33),
 * DefineFont3 (75) and DefineEditText (37). Each body comes from the definition writers, or is
 * built bit by bit, always with character id 5. parse_as runs parse_definition over a SwfReader
 * and takes the expected variant alternative, giving nullopt on failure. The checks cover
 * twip-to-pixel conversion, the text state carried from record to record, the glyph and advance
 * field widths, the font tables and the edit-text defaults, and they reject truncated or
 * inconsistent bodies.
 */
#include "swf/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/definition_writer.h"
#include "support/movie_fixture.h"
#include "swf/character.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;
using test::EditTextFields;
using test::FontFields;
using test::ShapeRecordWriter;
using test::TextRecordFields;

// A glyph outline: a filled edge, an edge with both sides filled, an edge with neither, and a
// curve with only the right side filled.
Bytes outline_glyph() {
  // The expected outline keeps only the two edges with exactly one filled side; the edge with both
  // sides filled and the edge with neither are dropped.
  BitWriter w;
  ShapeRecordWriter(w, 1, 1, 0)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1})
      .line(200, 0)
      .change({.fill1 = 1})
      .line(0, 200)
      .change({.fill0 = 0, .fill1 = 0})
      .line(-200, 0)
      .change({.fill1 = 1})
      .curve(-20, 0, 0, -200)
      .end();
  return w.finish();
}

// A shape with only its end record, which reads as a glyph with no segments.
Bytes empty_glyph() {
  BitWriter w;
  ShapeRecordWriter(w, 1, 1, 0).end();
  return w.finish();
}

// Yields nullopt when parse_definition fails. std::get throws if the definition parses as a
// different kind.
template <typename T>
std::optional<T> parse_as(uint16_t code, const Bytes& body) {
  SwfReader reader(body);
  auto parsed = parse_definition(code, reader);
  if (!parsed) return std::nullopt;
  // Every body in this file is written with id 5.
  EXPECT_EQ(parsed->first, 5);
  return std::get<T>(parsed->second);
}

TEST(StaticText, StateCarriesAcrossRecords) {
  // Font 3 at 240 twips (12 px), red, pen at 100 and 200 twips (5 and 10 px).
  TextRecordFields first;
  first.font = {{3, 240}};
  first.color = {{255, 0, 0, 255}};
  first.x = 100;
  first.y = 200;
  first.glyphs = {{4, 40}, {5, 60}};
  TextRecordFields second;  // no offsets: x continues after the advances
  second.glyphs = {{6, 20}};
  TextRecordFields third;
  third.x = -20;
  third.font = {{8, 400}};
  third.glyphs = {{7, 0}};
  // The writer is given 4 glyph bits and 8 advance bits; every index and advance here fits in
  // those widths.
  auto text = parse_as<StaticText>(
      11, test::define_text_body(5, 1, {-20, 400, 0, 300}, 4, 8, {first, second, third}));
  ASSERT_TRUE(text);
  // The bounds are divided by 20: -20 gives -1, 400 gives 20 and 300 gives 15.
  EXPECT_EQ(text->bounds, (Rect{-1, 0, 20, 15}));
  EXPECT_EQ(text->matrix, IDENTITY_MATRIX);
  const Rgba red{1, 0, 0, 1};
  // Fields are colour, index, x, y, height and font. The pen moves 5, then 5 + 2 = 7, then 7 + 3 =
  // 10 into the second record. The third record resets x to -1 and switches to font 8 at 20 px,
  // while y and the colour carry over.
  const std::vector<GlyphEntry> expected = {
      {red, 4, 5, 10, 12, 3},
      {red, 5, 7, 10, 12, 3},
      {red, 6, 10, 10, 12, 3},
      {red, 7, -1, 10, 20, 8},
  };
  EXPECT_EQ(test::glyph_entries(*text), expected);
}

TEST(StaticText, ColoursAreThreeBytesInTextAndFourInText2) {
  TextRecordFields record;
  record.color = {{0, 51, 255, 102}};
  record.glyphs = {{1, 0}};
  auto text = parse_as<StaticText>(11, test::define_text_body(5, 1, {0, 0, 0, 0}, 1, 1, {record}));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->glyphs.size(), 1u);
  // 51/255 gives 0.2. DefineText has no alpha byte, so alpha reads as 1.
  EXPECT_EQ(text->runs[0].color, (Rgba{0, 0.2f, 1, 1}));
  auto text2 = parse_as<StaticText>(33, test::define_text_body(5, 2, {0, 0, 0, 0}, 1, 1, {record}));
  ASSERT_TRUE(text2);
  ASSERT_EQ(text2->glyphs.size(), 1u);
  // DefineText2 reads the fourth byte as alpha: 102/255 gives 0.4.
  EXPECT_EQ(text2->runs[0].color, (Rgba{0, 0.2f, 1, 0.4f}));
  // The default before any colour record is opaque black.
  record.color.reset();
  auto plain = parse_as<StaticText>(33, test::define_text_body(5, 2, {0, 0, 0, 0}, 1, 1, {record}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->runs[0].color, (Rgba{0, 0, 0, 1}));
}

TEST(StaticText, FieldWidths) {
  // No advance bits: every glyph of the record sits at the same x.
  TextRecordFields record;
  record.x = 60;
  record.glyphs = {{1, 0}, {2, 0}, {3, 0}};
  // 2 glyph bits and 0 advance bits: index 3 still fits, and x stays at 60 twips (3 px) for all
  // three glyphs.
  auto text = parse_as<StaticText>(11, test::define_text_body(5, 1, {0, 0, 0, 0}, 2, 0, {record}));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->glyphs.size(), 3u);
  for (const auto& glyph : text->glyphs) EXPECT_EQ(glyph.x, 3);
  EXPECT_EQ(text->glyphs[2].index, 3u);

  // No glyph bits: every index is 0.
  record.glyphs = {{0, 20}, {0, 20}};
  // The record keeps x = 60 (3 px), so after one 20-twip advance the second glyph sits at 4 px.
  text = parse_as<StaticText>(11, test::define_text_body(5, 1, {0, 0, 0, 0}, 0, 6, {record}));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->glyphs.size(), 2u);
  EXPECT_EQ(text->glyphs[1].index, 0u);
  EXPECT_EQ(text->glyphs[1].x, 4);

  // A 40-bit glyph field keeps its low 32 bits.
  BitWriter w;
  // Id 5, an empty rect, a matrix without scale or rotate, 40 glyph bits and 0 advance bits.
  w.u16(5).rect(0, 0, 0, 0).matrix(std::nullopt, std::nullopt, 0, 0).u8(40).u8(0);
  // A record with no optional fields and one glyph whose 40-bit index is 0xAB followed by
  // 0x89ABCDEF, then the end byte.
  w.u8(0x80).u8(1).ub(8, 0xAB).ub(32, 0x89ABCDEF).align().u8(0);
  text = parse_as<StaticText>(11, w.finish());
  ASSERT_TRUE(text);
  ASSERT_EQ(text->glyphs.size(), 1u);
  EXPECT_EQ(text->glyphs[0].index, 0x89ABCDEFu);
}

// An n-bit two's-complement field holding value, written a bit at a time; bits above 63 repeat
// the sign, so any width a text's bit-count byte can name is written as the file would hold it.
void write_signed_field(BitWriter& w, unsigned n, int64_t value) {
  // Writes the most significant bit first. Bits at position 64 or above take the sign, so with n =
  // 66 and value -1 all 66 bits are ones.
  for (unsigned i = n; i-- > 0;) {
    const bool bit = i < 64 ? ((static_cast<uint64_t>(value) >> i) & 1u) != 0 : value < 0;
    w.ub(1, bit ? 1u : 0u);
  }
}

TEST(StaticText, SignedAdvancesMoveThePenAcrossGlyphsAndRecords) {
  // 2^31, the size of the int32 range on each side.
  constexpr int64_t TOP = int64_t{1} << 31;
  const struct {
    unsigned bits;  // AdvanceBits
    int64_t file;   // the field's value as the file holds it
    int64_t reads;  // the advance it gives, in twips
  } rows[] = {
      {0, 0, 0},
      {1, 0, 0},
      {1, -1, -1},  // a lone sign bit
      {2, -1, -1},
      {2, -2, -2},
      {2, 1, 1},
      {5, -16, -16},
      {5, 15, 15},
      {8, -1, -1},
      {8, -128, -128},
      {8, 127, 127},
      {8, 0, 0},
      {11, -400, -400},
      {16, -32768, -32768},
      {16, 32767, 32767},
      {31, -(TOP / 2), -(TOP / 2)},
      {31, TOP / 2 - 1, TOP / 2 - 1},
      {31, -1, -1},
      {32, -TOP, -TOP},
      {32, TOP - 1, TOP - 1},
      {32, -1, -1},
      // Wider fields keep their low 32 bits, taken as they are.
      {33, -1, -1},
      {33, -2 * TOP, 0},
      {33, TOP, -TOP},
      {33, 2 * TOP - 20, -20},
      {64, -40, -40},
      {255, -1, -1},  // the widest a bit-count byte names
      {255, -20, -20},
      {255, TOP - 1, TOP - 1},
      {255, 40, 40},
  };
  for (const auto& row : rows) {
    for (int version : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "AdvanceBits " << row.bits << ", field " << row.file
                                      << ", DefineText" << (version == 2 ? "2" : ""));
      const int64_t a = row.file;
      BitWriter w;
      // Id 5, a rect, a matrix without optional parts, then 5 glyph bits and row.bits advance
      // bits.
      w.u16(5).rect(0, 400, 0, 300).matrix(std::nullopt, std::nullopt, 0, 0);
      w.u8(5).u8(static_cast<uint8_t>(row.bits));
      // Each glyph is a 5-bit index followed by the advance at the row's width.
      const auto glyph = [&](uint32_t index, int64_t advance) {
        w.ub(5, index);
        write_signed_field(w, row.bits, advance);
      };
      // Font 3, x 5 px, y 10 px, height 12 px; a 1 px step first where the width holds it.
      w.u8(0x8B).u16(3).i16(100).i16(200).u16(240).u8(3);
      // A 20-twip step needs 6 signed bits, because 5 bits reach only 15. Narrower rows step 0.
      glyph(1, row.bits >= 6 ? 20 : 0);
      glyph(2, a);
      glyph(3, a);
      // A colour alone: the pen carries on.
      w.align().u8(0x84).rgb(0, 0, 255);
      // Only DefineText2 has the alpha byte in a colour record.
      if (version == 2) w.u8(128);
      w.u8(2);
      glyph(4, a);
      // A -20 step undoes the earlier 1 px step, so glyph 6 sits at 5 + 3r.
      glyph(5, row.bits >= 6 ? -20 : 0);
      // No fields at all.
      w.align().u8(0x80).u8(1);
      glyph(6, a);
      // x set to -2 px.
      w.align().u8(0x81).i16(-40).u8(2);
      glyph(7, a);
      glyph(8, 0);
      w.align().u8(0);
      auto text = parse_as<StaticText>(version == 2 ? 33 : 11, w.finish());
      ASSERT_TRUE(text);

      // Expected pen positions in pixels, summed exactly.
      const double r = static_cast<double>(row.reads) / 20.0;
      const double one = row.bits >= 6 ? 1.0 : 0.0;
      // Pen positions glyph by glyph: 5; then 5 + one; then r per step for glyphs 3 to 5; glyph 6
      // loses the one; glyph 7 is reset to -2 and glyph 8 sits at -2 + r.
      const double expected_x[] = {
          5, 5 + one, 5 + one + r, 5 + one + 2 * r, 5 + one + 3 * r, 5 + 3 * r, -2, -2 + r};
      ASSERT_EQ(text->glyphs.size(), 8u);
      for (size_t g = 0; g < 8; ++g) {
        EXPECT_EQ(text->glyphs[g].index, g + 1) << "glyph " << g;
        // Float sums of a few terms: a few units in the last place of the largest.
        EXPECT_NEAR(text->glyphs[g].x, expected_x[g], 1e-6 * std::max(8.0, std::abs(expected_x[g])))
            << "glyph " << g;
      }
      // No record after the first sets y, so every glyph stays at 10 px.
      for (const auto& entry : test::glyph_entries(*text)) EXPECT_EQ(entry.y, 10);
    }
  }
}

TEST(StaticText, MalformedRecordsAreRejected) {
  TextRecordFields record;
  record.font = {{1, 100}};
  record.glyphs = {{1, 1}, {2, 2}};
  const Bytes whole = test::define_text_body(5, 1, {0, 0, 0, 0}, 8, 8, {record});
  // The whole body must parse, so each failure below comes from the cut.
  ASSERT_TRUE(parse_as<StaticText>(11, whole));
  // Without the end byte, and cut inside the glyphs or the font fields.
  for (size_t cut : {size_t{1}, size_t{3}, whole.size() - 10}) {
    EXPECT_FALSE(parse_as<StaticText>(11, Bytes(whole.begin(), whole.end() - cut))) << cut;
  }
}

TEST(Font, GlyphsCodesAndLayout) {
  // Both offset widths must decode the same glyphs, codes and layout.
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide offsets" : "narrow offsets");
    FontFields f;
    f.wide_offsets = wide;
    f.glyph_shapes = {outline_glyph(), empty_glyph()};
    f.codes = {65, 0x263A};
    // Ascent 18000 and descent 4000 twips become 900 and 200 px. The advances 10240 and -20 become
    // 512 and -1.
    f.layout = FontFields::Layout{18000, 4000, 200, {10240, -20}};
    auto font = parse_as<Font>(75, test::define_font3_body(5, f));
    ASSERT_TRUE(font);
    ASSERT_EQ(font->glyphs.size(), 2u);
    const std::vector<Segment> outline = {LineSegment{{0, 0}, {10, 0}},
                                          CurveSegment{{0, 10}, {-1, 10}, {-1, 0}}};
    EXPECT_EQ(test::to_std(font->glyphs[0].segments), outline);
    EXPECT_TRUE(font->glyphs[1].segments.empty());
    EXPECT_EQ(font->glyphs[0].advance, 512);
    EXPECT_EQ(font->glyphs[1].advance, -1);
    // Maps each character code to its glyph index in file order.
    EXPECT_EQ(font->code_map, (std::pmr::unordered_map<uint16_t, size_t>{{65, 0}, {0x263A, 1}}));
    EXPECT_EQ(font->ascent, 900);
    EXPECT_EQ(font->descent, 200);
    EXPECT_EQ(font->em_size, FONT_EM_SIZE);
  }
}

TEST(Font, RepeatedCodeKeepsTheLaterGlyph) {
  FontFields f;
  f.glyph_shapes.assign(8, empty_glyph());
  f.codes = {1, 2, 3, 65, 4, 5, 6, 65};
  auto font = parse_as<Font>(75, test::define_font3_body(5, f));
  ASSERT_TRUE(font);
  // Code 65 appears at indexes 3 and 7, and the later one wins, leaving 7 distinct codes.
  EXPECT_EQ(font->code_map.at(65), 7u);
  EXPECT_EQ(font->code_map.size(), 7u);
  // Without a layout block, ascent and advances read as 0.
  EXPECT_EQ(font->ascent, 0);
  EXPECT_EQ(font->glyphs[0].advance, 0);
}

TEST(Font, NoGlyphsStillNeedsTheCodeTableOffsetAndLayout) {
  FontFields f;
  f.layout = FontFields::Layout{};
  const Bytes whole = test::define_font3_body(5, f);
  auto font = parse_as<Font>(75, whole);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->glyphs.empty());
  EXPECT_TRUE(font->code_map.empty());
  // Removing any of the last eight bytes fails, so the trailing offset and layout fields must be
  // complete even with no glyphs.
  for (size_t cut = 1; cut <= 8; ++cut) {
    EXPECT_FALSE(parse_as<Font>(75, Bytes(whole.begin(), whole.end() - cut))) << cut;
  }
}

TEST(Font, MalformedTablesAreRejected) {
  FontFields good;
  good.glyph_shapes = {empty_glyph(), outline_glyph()};
  good.codes = {1, 2};
  good.layout = FontFields::Layout{0, 0, 0, {1, 2}};
  ASSERT_TRUE(parse_as<Font>(75, test::define_font3_body(5, good)));
  // The first glyph starts 6 bytes in, right after the three offsets (two glyph starts and the
  // code table start).
  const uint32_t table = 6;
  const uint32_t first = static_cast<uint32_t>(empty_glyph().size());
  // The end of the second glyph, where the code table begins.
  const uint32_t glyphs_end = table + first + static_cast<uint32_t>(outline_glyph().size());

  // Copies the good fields, applies one change and rebuilds the body, so each case differs from
  // good in one respect.
  auto with = [&](auto change) {
    FontFields f = good;
    change(f);
    return test::define_font3_body(5, f);
  };
  const Bytes whole = with([](FontFields&) {});
  Bytes long_name = whole;
  long_name[4] = 200;  // FontNameLen beyond the body
  const struct {
    const char* name;
    Bytes body;
  } cases[] = {
      {"equal offsets (empty glyph data)", with([&](FontFields& f) {
         f.offsets = {{table, table, glyphs_end}};
       })},
      {"offsets going back", with([&](FontFields& f) {
         f.offsets = {{table + first, table, glyphs_end}};
       })},
      // The last glyph ends where the code table starts, so this also covers a code table
      // offset past the data.
      {"glyph past the data", with([&](FontFields& f) {
         f.offsets = {{table, table + first, 4000}};
       })},
      {"too few codes", with([](FontFields& f) {
         f.codes = {1};
         f.layout.reset();
       })},
      {"missing advances", with([](FontFields& f) { f.layout->advances = {1}; })},
      {"name past the body", long_name},
      {"offset table cut", Bytes(whole.begin(), whole.begin() + 12)},
  };
  // Each malformed table must make the whole definition fail rather than load partly.
  for (const auto& c : cases) EXPECT_FALSE(parse_as<Font>(75, c.body)) << c.name;
}

TEST(EditText, EveryFieldInFileOrder) {
  EditTextFields f;
  f.bounds = {-40, 2000, 20, 400};
  f.font_id = 3;
  f.font_class = "Heading";
  f.font_height = 300;
  f.color = {{255, 0, 51, 102}};
  f.max_length = 40;
  f.layout = EditTextFields::Layout{2, 40, 60, 80, -20};
  f.variable_name = "score";
  f.initial_text = "Hello";
  f.word_wrap = true;
  f.html = true;
  auto edit = parse_as<EditText>(37, test::define_edit_text_body(5, f));
  ASSERT_TRUE(edit);
  // Twips are divided by 20: -40 to -2, 20 to 1, 2000 to 100 and 400 to 20.
  EXPECT_EQ(edit->bounds, (Rect{-2, 1, 100, 20}));
  EXPECT_EQ(edit->font_id, 3);
  // 300 twips gives 15 px.
  EXPECT_EQ(edit->height, 15);
  // 255, 0, 51 and 102 over 255 give 1, 0, 0.2 and 0.4.
  EXPECT_EQ(edit->color, (Rgba{1, 0, 0.2f, 0.4f}));
  EXPECT_EQ(edit->align, 2);
  // The margins 40 and 60 twips give 2 and 3 px, and the leading -20 gives -1.
  EXPECT_EQ(edit->left_margin, 2);
  EXPECT_EQ(edit->right_margin, 3);
  EXPECT_EQ(edit->leading, -1);
  EXPECT_EQ(edit->variable_name, "score");
  EXPECT_EQ(edit->initial_text, "Hello");
  EXPECT_TRUE(edit->word_wrap);
  EXPECT_TRUE(edit->html);
}

TEST(EditText, DefaultsWithoutFlags) {
  EditTextFields f;
  f.variable_name = "v";
  auto edit = parse_as<EditText>(37, test::define_edit_text_body(5, f));
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->font_id, std::nullopt);
  // With no height flag the height is DEFAULT_TEXT_HEIGHT, and the colour is opaque black.
  EXPECT_EQ(edit->height, DEFAULT_TEXT_HEIGHT);
  EXPECT_EQ(edit->color, (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(edit->align, 0);
  EXPECT_EQ(edit->left_margin, 0);
  EXPECT_EQ(edit->leading, 0);
  EXPECT_EQ(edit->variable_name, "v");
  // Without initial text the text reads as empty rather than absent.
  EXPECT_EQ(edit->initial_text, "");
  EXPECT_FALSE(edit->word_wrap);
  EXPECT_FALSE(edit->html);
}

TEST(EditText, AlignAboveThreeReadsLeft) {
  for (uint8_t align : {0, 1, 3, 4, 7, 255}) {
    EditTextFields f;
    f.layout = EditTextFields::Layout{align, 0, 0, 0, 0};
    auto edit = parse_as<EditText>(37, test::define_edit_text_body(5, f));
    ASSERT_TRUE(edit);
    // Values 0 to 3 are kept and anything above reads as 0.
    EXPECT_EQ(edit->align, align <= 3 ? align : 0) << int(align);
  }
}

TEST(EditText, MissingFieldsAreRejected) {
  EditTextFields f;
  f.font_id = 3;
  f.font_class = "Body";
  f.layout = EditTextFields::Layout{};
  f.initial_text = "text";
  const Bytes whole = test::define_edit_text_body(5, f);
  ASSERT_TRUE(parse_as<EditText>(37, whole));
  // Cut anywhere from inside the flags to the initial text's terminator.
  for (size_t length = 2; length < whole.size(); ++length) {
    EXPECT_FALSE(parse_as<EditText>(37, Bytes(whole.begin(), whole.begin() + length))) << length;
  }
  // Without HasText the variable name still needs its terminator.
  EditTextFields bare;
  bare.variable_name = "name";
  Bytes unterminated = test::define_edit_text_body(5, bare);
  // Dropping the last byte removes the variable name's terminator.
  unterminated.pop_back();
  EXPECT_FALSE(parse_as<EditText>(37, unterminated));
}

}  // namespace
}  // namespace velmora
