/*
 * Tests for parse_definition and is_definition_code. Each test builds a tag body with the support
 * writers, or writes its bytes by hand, and runs it through the local parse helper. The helper
 * returns the character id and a Character variant (Sound, Button, Shape, MorphShape and so on),
 * or nothing when the body is rejected. The tests fix the unit rules: twips are divided by 20,
 * colour bytes by 255 and button multipliers by 256. They also check that short, cut or
 * unsupported input gives nothing rather than a partial character.
 */
#include <gtest/gtest.h>

#include "support/definition_writer.h"
#include "support/movie_fixture.h"
#include "swf/character.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;
using test::Color8;
using test::LineSpec;
using test::NewStylesSpec;
using test::ShapeRecordWriter;
using test::SolidFillSpec;

// The only tag codes treated as definitions; the first test checks that is_definition_code is true
// for these and false for every other code below 1024.
constexpr uint16_t DEFINITION_CODES[] = {2, 11, 14, 22, 32, 33, 34, 35, 36, 37, 46, 75};

// Wraps the body in a fresh SwfReader so each call reads from its first byte; the optional is
// empty whenever parse_definition rejects the body.
std::optional<std::pair<uint16_t, Character>> parse(uint16_t code, const Bytes& body) {
  SwfReader reader(body);
  return parse_definition(code, reader);
}

TEST(Definitions, OnlyTheTwelveCodesAreDefinitions) {
  for (unsigned code = 0; code < 1024; ++code) {
    const bool expected = std::find(std::begin(DEFINITION_CODES), std::end(DEFINITION_CODES),
                                    code) != std::end(DEFINITION_CODES);
    EXPECT_EQ(is_definition_code(static_cast<uint16_t>(code)), expected) << code;
  }
}

TEST(Definitions, ShortBodiesAndOtherCodesGiveNothing) {
  for (uint16_t code : DEFINITION_CODES) {
    // Neither an empty nor a one-byte body is enough for any definition, so every code must reject
    // both.
    EXPECT_FALSE(parse(code, {})) << code;
    EXPECT_FALSE(parse(code, {7})) << code;
  }
  // A body that would be a valid sound under code 14.
  const Bytes sound = test::define_sound_body(7, 2, 3, true, true, 10, {1, 2, 3});
  // The body is first shown to parse under code 14, so a failure under the codes below comes from
  // the code alone.
  ASSERT_TRUE(parse(14, sound));
  for (uint16_t code : {0, 1, 6, 10, 20, 21, 39, 48, 76, 1023}) {
    EXPECT_FALSE(parse(code, sound)) << code;
  }
}

TEST(Definitions, SoundFormatsAndRates) {
  struct Case {
    uint8_t format_code;
    uint8_t rate_code;
    SoundFormat format;
    uint32_t sample_rate;
  };
  // Rate codes 0 to 3 give 5512, 11025, 22050 and 44100; format codes 4 and 5 fix the rate at
  // 16000 and 8000 whatever the rate code, while 6 follows it. Codes 0 and 3 both read as Pcm, and
  // unknown codes read as Unsupported but keep their raw format_code.
  const Case cases[] = {
      {0, 0, SoundFormat::Pcm, 5512},           {3, 3, SoundFormat::Pcm, 44100},
      {1, 1, SoundFormat::Adpcm, 11025},        {2, 2, SoundFormat::Mp3, 22050},
      {4, 1, SoundFormat::Nellymoser, 16000},   {5, 3, SoundFormat::Nellymoser, 8000},
      {6, 1, SoundFormat::Nellymoser, 11025},   {7, 0, SoundFormat::Unsupported, 5512},
      {11, 2, SoundFormat::Unsupported, 22050}, {15, 3, SoundFormat::Unsupported, 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "format " << int(c.format_code) << " rate " << int(c.rate_code));
    // The sixteen-bit and stereo flags come from the low bits of the codes, so both values of each
    // flag are exercised across the cases.
    auto parsed = parse(14, test::define_sound_body(9, c.format_code, c.rate_code, c.rate_code & 1,
                                                    c.format_code & 1, 0x01020304, {5, 6}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, 9);
    const auto& sound = std::get<Sound>(parsed->second);
    EXPECT_EQ(sound.format, c.format);
    EXPECT_EQ(sound.sample_rate, c.sample_rate);
    EXPECT_EQ(sound.format_code, c.format_code);
    EXPECT_EQ(sound.is_16bit, (c.rate_code & 1) != 0);
    EXPECT_EQ(sound.stereo, (c.format_code & 1) != 0);
    EXPECT_EQ(sound.sample_count, 0x01020304u);
    EXPECT_EQ(test::to_std(sound.data), (Bytes{5, 6}));
  }
}

TEST(Definitions, SoundBodyLengths) {
  // Seven bytes is the shortest sound body accepted, and it leaves the sample data empty; one byte
  // fewer gives nothing.
  auto seven = parse(14, {9, 0, 0x2E, 1, 0, 0, 0});
  ASSERT_TRUE(seven);
  EXPECT_TRUE(std::get<Sound>(seven->second).data.empty());
  EXPECT_FALSE(parse(14, {9, 0, 0x2E, 1, 0, 0}));
}

TEST(Definitions, ButtonRecords) {
  test::ButtonRecordFields up;
  up.flags = 0xCF;  // reserved high bits ignored, all four states
  up.character_id = 12;
  up.depth = 3;
  up.tx = 40;
  up.ty = -20;
  up.mult = std::array<int32_t, 4>{128, 256, 256, 512};
  test::ButtonRecordFields hit;
  hit.flags = 0x08;
  hit.character_id = 13;
  hit.depth = 16385;
  hit.add = std::array<int32_t, 4>{255, 0, -255, 0};
  Bytes body = test::define_button2_body(4, {up, hit});
  body.insert(body.end(), {0x12, 0x34});  // condition actions are not read
  auto parsed = parse(34, body);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, 4);
  const auto& records = std::get<Button>(parsed->second).records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].states, 0x0F);
  EXPECT_EQ(records[0].character_id, 12);
  EXPECT_EQ(records[0].depth, 3);
  // Translations are in twips and divided by 20: tx 40 gives 2 and ty -20 gives -1, with scale and
  // rotation at the identity.
  EXPECT_EQ(records[0].matrix, (Matrix{1, 0, 0, 1, 2, -1}));
  // Multiply terms are divided by 256, so 128, 256 and 512 give 0.5, 1 and 2; with no add terms
  // written, the adds stay zero.
  EXPECT_EQ(records[0].color_transform, (ColorTransform{{0.5f, 1, 1, 2}, {0, 0, 0, 0}}));
  EXPECT_EQ(records[1].states, 0x08);
  EXPECT_EQ(records[1].character_id, 13);
  EXPECT_EQ(records[1].depth, 16385);
  // A record written without a matrix reads back as the identity.
  EXPECT_EQ(records[1].matrix, IDENTITY_MATRIX);
  // Add terms are divided by 255, so 255 and -255 give 1 and -1, while the unwritten multipliers
  // default to 1.
  EXPECT_EQ(records[1].color_transform, (ColorTransform{{1, 1, 1, 1}, {1, 0, -1, 0}}));
}

TEST(Definitions, ButtonEdgeCases) {
  test::ButtonRecordFields blend;
  blend.flags = 0x21;
  test::ButtonRecordFields filter;
  filter.flags = 0x11;
  const Bytes one_record = test::define_button2_body(4, {test::ButtonRecordFields{}});
  // Only the bare end flag parses here. Each other body is rejected: records with flags beyond the
  // state bits (0x21, 0x11), a body that stops before the action offset, one missing the end flag,
  // and one cut inside a record.
  const struct {
    const char* name;
    Bytes body;
    // An empty optional means the body must be rejected; a value is the record count expected when
    // it parses.
    std::optional<size_t> records;
  } cases[] = {
      {"end flag at once", {4, 0, 0, 0, 0, 0}, 0},
      {"blend mode", test::define_button2_body(4, {blend}), std::nullopt},
      {"filter list", test::define_button2_body(4, {filter}), std::nullopt},
      {"no action offset", {4, 0, 0, 0}, std::nullopt},
      {"no end flag", Bytes(one_record.begin(), one_record.end() - 1), std::nullopt},
      {"record cut short", Bytes(one_record.begin(), one_record.begin() + 8), std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse(34, c.body);
    ASSERT_EQ(parsed.has_value(), c.records.has_value()) << c.name;
    if (parsed) {
      EXPECT_EQ(std::get<Button>(parsed->second).records.size(), *c.records) << c.name;
    }
  }
}

TEST(Definitions, ShapeVersionsReadTheirColours) {
  const struct {
    uint16_t code;
    int version;
    float alpha;
  } cases[] = {{2, 1, 1}, {22, 2, 1}, {32, 3, 0.2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto parsed =
        parse(c.code, test::solid_rect_shape_body(8, c.version, 2000, 1000, {255, 0, 0, 51}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, 8);
    const auto& shape = std::get<Shape>(parsed->second);
    // Bounds of 2000 by 1000 twips come back as 100 by 50 after division by 20.
    EXPECT_EQ(shape.bounds, (Rect{0, 0, 100, 50}));
    ASSERT_EQ(shape.groups.size(), 1u);
    ASSERT_EQ(shape.groups[0].fills.size(), 1u);
    EXPECT_EQ(shape.groups[0].fills[0].style, (FillStyle{SolidFill{{1, 0, 0, c.alpha}}}));
    // The rectangle's outline gives four segments for its single fill.
    EXPECT_EQ(test::segments_of(shape.groups[0], shape.groups[0].fills[0]).size(), 4u);
    EXPECT_TRUE(shape.groups[0].strokes.empty());
  }
}

TEST(Definitions, ShapeKeepsOnePathGroupPerStyleGroup) {
  BitWriter w;
  w.u16(3).rect(0, 400, 0, 200);
  test::write_style_arrays(w, 2, {SolidFillSpec{{255, 0, 0}}}, {LineSpec{40, {0, 0, 255}}});
  // The second change record brings new style arrays, which must open a second path group rather
  // than extend the first.
  ShapeRecordWriter(w, 2, 1, 1)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1})
      .line(200, 0)
      .line(0, 200)
      .change({.new_styles = NewStylesSpec{{SolidFillSpec{{0, 255, 0}}}, {}, 1, 0}})
      .line(-200, 0)
      .end();
  auto parsed = parse(22, w.finish());
  ASSERT_TRUE(parsed);
  const auto& groups = std::get<Shape>(parsed->second).groups;
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].fills.size(), 1u);
  EXPECT_EQ(groups[0].fills[0].style, (FillStyle{SolidFill{{1, 0, 0, 1}}}));
  EXPECT_EQ(test::segments_of(groups[0], groups[0].fills[0]),
            (std::vector<Segment>{LineSegment{{0, 0}, {10, 0}}, LineSegment{{10, 0}, {10, 10}}}));
  ASSERT_EQ(groups[0].strokes.size(), 1u);
  // Width 40 twips gives 2, and the blue gets alpha 1 because version 2 reads no alpha byte.
  EXPECT_EQ(groups[0].strokes[0].style, (LineStyle{{0, 0, 1, 1}, 2}));
  // The fill index stays in force for the new group; its line index points at no style there.
  ASSERT_EQ(groups[1].fills.size(), 1u);
  EXPECT_EQ(groups[1].fills[0].style, (FillStyle{SolidFill{{0, 1, 0, 1}}}));
  EXPECT_EQ(test::segments_of(groups[1], groups[1].fills[0]),
            (std::vector<Segment>{LineSegment{{10, 10}, {0, 10}}}));
  EXPECT_TRUE(groups[1].strokes.empty());
}

// A read past the end anywhere in a shape or text rejects the definition. Only the last byte
// may hold nothing but the padding after the end record.
TEST(Definitions, EveryCutOfAShapeOrTextGivesNothing) {
  // A curve and a mid-shape style change are included so the cuts fall inside every kind of
  // record.
  BitWriter shape;
  shape.u16(3).rect(0, 400, 0, 200);
  test::write_style_arrays(shape, 2, {SolidFillSpec{{255, 0, 0}}}, {LineSpec{40, {0, 0, 255}}});
  ShapeRecordWriter(shape, 2, 1, 1)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1})
      .line(200, 0)
      .curve(10, 20, 30, -40)
      .change({.new_styles = NewStylesSpec{{SolidFillSpec{{0, 255, 0}}}, {}, 1, 0}})
      .line(-200, 0)
      .end();
  test::TextRecordFields record;
  record.font = {{3, 240}};
  record.color = {{255, 0, 0, 255}};
  record.x = 100;
  record.y = 200;
  record.glyphs = {{4, 40}, {5, 60}, {6, -20}};
  const struct {
    uint16_t code;
    Bytes body;
  } cases[] = {
      {22, shape.finish()},
      {33, test::define_text_body(5, 2, {0, 400, 0, 300}, 4, 8, {record, record})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(parse(c.code, c.body));
    // Tries every prefix from empty up to two bytes short; the prefix one byte short is left out.
    for (size_t cut = 0; cut + 1 < c.body.size(); ++cut) {
      EXPECT_FALSE(parse(c.code, Bytes(c.body.begin(), c.body.begin() + cut))) << cut;
    }
  }
}

TEST(Definitions, BrokenShapesGiveNothing) {
  const Bytes whole = test::solid_rect_shape_body(8, 1, 2000, 1000, {255, 0, 0});
  ASSERT_TRUE(parse(2, whole));
  // Here the last byte holds the end record itself, so dropping it must be rejected.
  EXPECT_FALSE(parse(2, Bytes(whole.begin(), whole.end() - 1)));  // no end record
  EXPECT_FALSE(parse(2, {8, 0, 0x50}));                           // cut inside the bounds
}

// Edge records for one morph state: a line of 200 * scale twips, then a curve. Scale 2 doubles the
// line and shifts the curve in the end state.
Bytes morph_edges(int32_t scale, bool new_styles_flag) {
  BitWriter w;
  test::StyleChangeSpec start{.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1};
  if (new_styles_flag) start.new_styles = NewStylesSpec{};
  ShapeRecordWriter(w, 1, 1, 1).change(start).line(200 * scale, 0).curve(0, 20, 20, 0).end();
  return w.finish();
}

TEST(Definitions, MorphShapeWithExtendedStyleCounts) {
  test::MorphShapeFields fields;
  fields.start_bounds = {0, 200, 0, 100};
  fields.end_bounds = {-20, 400, 0, 200};
  test::MorphFillFields red_to_blue;
  red_to_blue.start_color = {255, 0, 0, 255};
  red_to_blue.end_color = {0, 0, 255, 51};
  // 300 fill styles are more than one count byte can hold, so the parser must read the longer
  // count form.
  fields.fills.assign(300, red_to_blue);
  fields.lines.assign(255, test::MorphLineFields{20, 60, {0, 0, 0, 255}, {255, 255, 255, 0}});
  // The version-1 edge records ignore a StateNewStyles flag.
  fields.start_edges = morph_edges(1, true);
  fields.end_edges = morph_edges(2, false);
  auto parsed = parse(46, test::define_morph_shape_body(6, fields));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, 6);
  const auto& morph = std::get<MorphShape>(parsed->second);
  // Rects read back as xmin, ymin, xmax, ymax after division by 20: the written x range -20..400
  // and y range 0..200 give -1, 0, 20, 10.
  EXPECT_EQ(morph.start_bounds, (Rect{0, 0, 10, 5}));
  EXPECT_EQ(morph.end_bounds, (Rect{-1, 0, 20, 10}));
  ASSERT_EQ(morph.fill_styles.size(), 300u);
  EXPECT_EQ(morph.fill_styles[299],
            (MorphFillStyle{SolidFill{{1, 0, 0, 1}}, SolidFill{{0, 0, 1, 0.2f}}}));
  ASSERT_EQ(morph.line_styles.size(), 255u);
  // Widths 20 and 60 twips give 1 and 3, and the end colour's alpha 0 stays 0.
  EXPECT_EQ(morph.line_styles[254], (MorphLineStyle{{0, 0, 0, 1}, 1, {1, 1, 1, 0}, 3}));
  const std::vector<Edge> start = {{LineSegment{{0, 0}, {10, 0}}, 1, 0, 1},
                                   {CurveSegment{{10, 0}, {10, 1}, {11, 1}}, 1, 0, 1}};
  const std::vector<Edge> end = {{LineSegment{{0, 0}, {20, 0}}, 1, 0, 1},
                                 {CurveSegment{{20, 0}, {20, 1}, {21, 1}}, 1, 0, 1}};
  EXPECT_EQ(test::to_std(morph.start_edges), start);
  EXPECT_EQ(test::to_std(morph.end_edges), end);
}

TEST(Definitions, MorphGradientAndBitmapFills) {
  test::MorphShapeFields fields;
  test::MorphFillFields gradient;
  gradient.type = 0x12;
  // One morph gradient record pairs a start stop with an end stop; the end ratio 51 becomes
  // position 0.2.
  gradient.records = {{{0, {255, 0, 0, 255}}, {51, {0, 255, 0, 255}}}};
  test::MorphFillFields bitmap;
  bitmap.type = 0x41;
  bitmap.bitmap_id = 9;
  fields.fills = {gradient, bitmap};
  fields.start_edges = morph_edges(1, false);
  fields.end_edges = morph_edges(1, false);
  auto parsed = parse(46, test::define_morph_shape_body(6, fields));
  ASSERT_TRUE(parsed);
  const auto& fills = std::get<MorphShape>(parsed->second).fill_styles;
  ASSERT_EQ(fills.size(), 2u);
  const auto& end_gradient = std::get<GradientFill>(fills[0].end);
  ASSERT_EQ(end_gradient.stops.size(), 1u);
  EXPECT_EQ(end_gradient.stops[0], (GradientStop{0.2f, {0, 1, 0, 1}}));
  EXPECT_EQ(std::get<BitmapFill>(fills[1].start).bitmap_id, 9);
}

TEST(Definitions, BrokenMorphShapesGiveNothing) {
  test::MorphShapeFields good;
  good.fills = {test::MorphFillFields{}};
  good.start_edges = morph_edges(1, false);
  good.end_edges = morph_edges(2, false);
  ASSERT_TRUE(parse(46, test::define_morph_shape_body(6, good)));
  test::MorphShapeFields focal = good;
  focal.fills[0].type = 0x13;
  test::MorphShapeFields no_end = good;
  no_end.end_edges.clear();
  test::MorphShapeFields short_count = good;
  short_count.fills.assign(256, test::MorphFillFields{});
  Bytes cut_count = test::define_morph_shape_body(6, short_count);
  // Each variant breaks one part of a body that parses: an unaccepted fill type, an empty end-edge
  // list, or 256 fills cut off after 40 bytes inside the style arrays.
  const struct {
    const char* name;
    Bytes body;
  } cases[] = {
      {"focal gradient", test::define_morph_shape_body(6, focal)},
      {"no end edges", test::define_morph_shape_body(6, no_end)},
      {"cut in the styles", Bytes(cut_count.begin(), cut_count.begin() + 40)},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse(46, c.body)) << c.name;
}

}  // namespace
}  // namespace velmora
