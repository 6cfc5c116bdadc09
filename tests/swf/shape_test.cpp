/*
 * Tests the shape layer: style arrays, shape records grouped into style groups or read straight
 * into paths, morph styles and glyph offset tables. Bodies are built with BitWriter and
 * ShapeRecordWriter, read through SwfReader, and compared with expected values in pixels (twips
 * divided by 20) and colours scaled to 0..1. Each record case is decoded twice over separate
 * readers, once into groups and once into paths, and every path list must equal group_paths of the
 * matching group. Successful reads must also leave the reader exactly at the end of the body. The
 * PrintTo overloads give gtest readable output when geometry comparisons fail.
 */
#include "swf/shape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "support/shape_writer.h"
#include "support/swf_builder.h"

namespace velmora {

// Readable failure output for the geometry records.
static void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
// Prints a line segment as "Line (x, y)-(x, y)" by reusing the Point overload.
static void PrintTo(const LineSegment& s, std::ostream* os) {
  *os << "Line ";
  PrintTo(s.from, os);
  *os << "-";
  PrintTo(s.to, os);
}
// Prints a curve as from~control~to, so the control point sits between the anchors as in the
// segment.
static void PrintTo(const CurveSegment& s, std::ostream* os) {
  *os << "Curve ";
  PrintTo(s.from, os);
  *os << "~";
  PrintTo(s.control, os);
  *os << "~";
  PrintTo(s.to, os);
}
// std::visit picks the LineSegment or CurveSegment overload for the variant, then the three style
// indices are appended.
static void PrintTo(const Edge& e, std::ostream* os) {
  std::visit([os](const auto& s) { PrintTo(s, os); }, e.segment);
  *os << " fill0=" << e.fill0 << " fill1=" << e.fill1 << " line=" << e.line;
}

namespace {

using test::BitmapFillSpec;
using test::BitWriter;
using test::Bytes;
using test::Color8;
using test::FillSpec;
using test::GradientFillSpec;
using test::LineSpec;
using test::NewStylesSpec;
using test::ShapeRecordWriter;
using test::SolidFillSpec;

// Scales 8-bit channels by 255 with alpha fixed at 1, the form the reader gives for RGB colours;
// for example 51 becomes 0.2.
Rgba rgb(uint8_t r, uint8_t g, uint8_t b) {
  return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
// Same scaling as rgb, but the alpha byte is kept, as RGBA colours are read.
Rgba rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
// Converts twips to pixels at 20 twips per pixel; for example px(30, -50) is (1.5, -2.5).
Point px(int32_t x_twips, int32_t y_twips) {
  return Point{x_twips / 20.0f, y_twips / 20.0f};
}

using StyleArrays = std::pair<std::vector<FillStyle>, std::vector<LineStyle>>;

// One style array case; an empty expected value means read_style_arrays must fail.
struct StyleCase {
  const char* name;
  int version;
  Bytes body;
  std::optional<StyleArrays> expected;
};

// Serialises the fill and line specs with the count and colour encoding of the given version.
Bytes style_bytes(int version, const std::vector<FillSpec>& fills,
                  const std::vector<LineSpec>& lines) {
  BitWriter w;
  test::write_style_arrays(w, version, fills, lines);
  return w.finish();
}

// 255 solid fills written by hand: the count byte alone, with no 0xFF extension.
Bytes many_solid_fills(uint8_t count_byte, std::optional<uint16_t> extended, unsigned fills) {
  BitWriter w;
  w.u8(count_byte);
  if (extended) w.u16(*extended);
  // Each fill is type byte 0x00 followed by an RGB colour whose red channel is the index, matching
  // solid_ramp; the optional u16 follows the count byte only when an extended count is passed.
  for (unsigned i = 0; i < fills; ++i) w.u8(0x00).rgb(static_cast<uint8_t>(i), 0, 0);
  w.u8(0);  // no line styles
  return w.finish();
}

// Expected counterpart of many_solid_fills: fill i is red i/255, green and blue 0.
std::vector<FillStyle> solid_ramp(unsigned count) {
  std::vector<FillStyle> fills;
  for (unsigned i = 0; i < count; ++i)
    fills.push_back(SolidFill{rgb(static_cast<uint8_t>(i), 0, 0)});
  return fills;
}

TEST(ShapeStyles, ReadStyleArrays) {
  // Scale 65536 is 1.0 and rotate 32768 is 0.5 in 16.16 fixed point; the expected gradient matrix
  // multiplies these by 819.2 (1.0 to 819.2, 0.5 to 409.6), and the translation 40, -20 twips
  // becomes 2, -1 pixels.
  const test::MatrixSpec unit_gradient{std::pair{65536, 65536}, std::pair{32768, -32768}, 40, -20};
  // Bitmap matrices come out divided by 20: scales 20 and 40 become 1 and 2, and the 200-twip
  // translation becomes 10 pixels.
  const test::MatrixSpec bitmap_matrix{std::pair{20 * 65536, 40 * 65536}, std::nullopt, 200, 0};
  const Matrix bitmap_expected{1, 0, 0, 2, 10, 0};

  std::vector<StyleCase> cases;
  // In version 1 the colours are RGB, so the alpha 99 in the spec is not written and the expected
  // alpha is 1; the 40-twip line is 2 pixels wide.
  cases.push_back({"solid fill and line, RGB in version 1", 1,
                   style_bytes(1, {SolidFillSpec{{10, 20, 30, 99}}}, {LineSpec{40, {1, 2, 3, 99}}}),
                   StyleArrays{{SolidFill{rgb(10, 20, 30)}}, {LineStyle{rgb(1, 2, 3), 2.0f}}}});
  cases.push_back(
      {"RGBA in version 3", 3,
       style_bytes(3, {SolidFillSpec{{10, 20, 30, 128}}}, {LineSpec{30, {1, 2, 3, 4}}}),
       StyleArrays{{SolidFill{rgba(10, 20, 30, 128)}}, {LineStyle{rgba(1, 2, 3, 4), 1.5f}}}});
  // In version 1 a count byte of 0xFF is a plain 255; from version 2 it is followed by a u16
  // count, here 300.
  cases.push_back({"version 1 count 0xFF is 255 fills", 1,
                   many_solid_fills(0xFF, std::nullopt, 255), StyleArrays{solid_ramp(255), {}}});
  cases.push_back({"version 2 count 0xFF is extended", 2, many_solid_fills(0xFF, 300, 300),
                   StyleArrays{solid_ramp(300), {}}});
  // Spread value 3 is read as Pad; the stop ratio 255 becomes position 1.
  cases.push_back(
      {"linear gradient, scaled matrix, spread 3 as pad", 1,
       style_bytes(
           1, {GradientFillSpec{0x10, unit_gradient, 3, 1, {{0, {255, 0, 0}}, {255, {0, 0, 255}}}}},
           {}),
       StyleArrays{{GradientFill{{{0, rgb(255, 0, 0)}, {1, rgb(0, 0, 255)}},
                                 Matrix{819.2f, 409.6f, -409.6f, 819.2f, 2, -1},
                                 LinearGradient{},
                                 SpreadMode::Pad}},
                   {}}});
  // A gradient with no stops is accepted; an empty matrix gives the bare 819.2 scale with no
  // translation, and spread 1 means Reflect.
  cases.push_back(
      {"radial gradient with zero stops, reflect", 1,
       style_bytes(1, {GradientFillSpec{0x12, {}, 1, 0, {}}}, {}),
       StyleArrays{
           {GradientFill{
               {}, Matrix{819.2f, 0, 0, 819.2f, 0, 0}, RadialGradient{}, SpreadMode::Reflect}},
           {}}});
  // The focal point -128 is read as -0.5, and stop ratio 51 becomes 0.2; alpha survives because
  // the version is 3.
  cases.push_back(
      {"focal gradient, repeat, RGBA stops", 3,
       style_bytes(3, {GradientFillSpec{0x13, {}, 2, 0, {{51, {1, 2, 3, 4}}}, -128}}, {}),
       StyleArrays{{GradientFill{{{51 / 255.0f, rgba(1, 2, 3, 4)}},
                                 Matrix{819.2f, 0, 0, 819.2f, 0, 0},
                                 FocalGradient{-0.5f},
                                 SpreadMode::Repeat}},
                   {}}});
  // Types 0x40 to 0x43 carry the two bitmap flags in their low bits: bit 0 set clears the first
  // flag, bit 1 set clears the second.
  cases.push_back(
      {"bitmap fills: flags from the type", 1,
       style_bytes(
           1,
           {BitmapFillSpec{0x40, 7, bitmap_matrix}, BitmapFillSpec{0x41, 8, bitmap_matrix},
            BitmapFillSpec{0x42, 9, bitmap_matrix}, BitmapFillSpec{0x43, 10, bitmap_matrix}},
           {}),
       StyleArrays{
           {BitmapFill{7, bitmap_expected, true, true}, BitmapFill{8, bitmap_expected, false, true},
            BitmapFill{9, bitmap_expected, true, false},
            BitmapFill{10, bitmap_expected, false, false}},
           {}}});
  // Type 0x11 is not an accepted fill type, so the whole read fails.
  cases.push_back({"fill type 0x11 fails", 1, Bytes{0x01, 0x11, 0x00}, std::nullopt});
  cases.push_back({"fill type 0x20 fails", 1, Bytes{0x01, 0x20, 0x00}, std::nullopt});
  // No fills, one line of width 20 twips, but only two of the three colour bytes follow.
  cases.push_back(
      {"line style cut short fails", 1, Bytes{0x00, 0x01, 0x14, 0x00, 0x01, 0x02}, std::nullopt});
  // One linear gradient with an all-zero matrix byte and a count of 2 stops, but only the first
  // stop's ratio and colour are present.
  cases.push_back({"gradient stops cut short fail", 1, Bytes{0x01, 0x10, 0x00, 0x02, 0x00, 1, 2, 3},
                   std::nullopt});
  // A fill count of 0 is read, then the line count byte is missing.
  cases.push_back({"no line count fails", 1, Bytes{0x00}, std::nullopt});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwfReader r(c.body);
    const auto result = read_style_arrays(r, c.version);
    // On failure only the missing value is checked; the reader position is left unchecked.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (!result) continue;
    EXPECT_EQ(result->first, c.expected->first);
    EXPECT_EQ(result->second, c.expected->second);
    EXPECT_EQ(r.remaining(), 0u) << "the arrays must end where their bytes end";
  }
}

// One shape record case; an empty expected value means both record readers must fail.
struct RecordCase {
  const char* name;
  int version;
  Bytes body;
  std::optional<std::vector<StyleGroup>> expected;  // read with kTwoFills as the first styles
};

// Initial fill styles for the record cases; edges refer to them by index starting at 1, with 0
// meaning no fill.
const std::vector<FillStyle> kTwoFills = {SolidFill{rgb(255, 0, 0)}, SolidFill{rgb(0, 255, 0)}};

// Builds the expected group from its fill styles, line styles and edges, in that order.
StyleGroup group_of(std::vector<FillStyle> fills, std::vector<LineStyle> lines,
                    std::vector<Edge> edges) {
  return StyleGroup{std::move(fills), std::move(lines), std::move(edges)};
}

TEST(ShapeRecords, ReadShapeRecords) {
  std::vector<RecordCase> cases;
  {
    BitWriter w;
    // Writes NumFillBits 2 and NumLineBits 1; the pen moves to (20, 40) twips and each line adds
    // its delta, ending at (-10, 90).
    ShapeRecordWriter(w, 1, 2, 1)
        .change({.move_to = std::pair{20, 40}, .fill0 = 1, .line = 1})
        .line(0, 100)   // vertical
        .line(-60, 0)   // horizontal
        .line(30, -50)  // general
        .end();
    cases.push_back(
        {"vertical, horizontal and general lines", 1, w.finish(),
         std::vector{group_of(kTwoFills, {},
                              {Edge{LineSegment{px(20, 40), px(20, 140)}, 1, 0, 1},
                               Edge{LineSegment{px(20, 140), px(-40, 140)}, 1, 0, 1},
                               Edge{LineSegment{px(-40, 140), px(-10, 90)}, 1, 0, 1}})}});
  }
  {
    // Edge field order: TypeFlag, StraightFlag, NumBits (n - 2), GeneralLineFlag, dx, dy.
    BitWriter w;
    // The leading 0x00 sets both style bit counts to 0; NumBits 1 gives 3-bit deltas, and the
    // trailing six zero bits form the end record.
    w.u8(0x00).ub(1, 1).ub(1, 1).ub(4, 1).ub(1, 1).sb(3, 3).sb(3, -2).ub(6, 0);
    cases.push_back(
        {"hand-written general line", 1, w.finish(),
         std::vector{group_of(kTwoFills, {}, {Edge{LineSegment{px(0, 0), px(3, -2)}}})}});
  }
  {
    BitWriter w;
    // The control point is the start plus (40, 0) and the anchor is the control plus (-20, 60);
    // fill1 puts style 2 on the second side.
    ShapeRecordWriter(w, 1, 2, 0)
        .change({.move_to = std::pair{100, -100}, .fill1 = 2})
        .curve(40, 0, -20, 60)
        .end();
    cases.push_back(
        {"curve control and anchor deltas", 1, w.finish(),
         std::vector{
             group_of(kTwoFills, {},
                      {Edge{CurveSegment{px(100, -100), px(140, -100), px(120, -40)}, 0, 2, 0}})}});
  }
  {
    BitWriter w;
    // The pen is kept in twips, so three 1-twip steps land exactly on 503; the second move writes
    // no coordinate bits.
    ShapeRecordWriter(w, 1, 0, 0)
        .change({.move_to = std::pair{500, 500}})
        .line(1, 0)
        .line(1, 0)
        .line(1, 0)
        .change({.move_to = std::pair{0, 0}})  // MoveBits 0
        .line(0, 7)
        .end();
    cases.push_back({"pen in twips; a move with zero bits goes to the origin", 1, w.finish(),
                     std::vector{group_of(kTwoFills, {},
                                          {Edge{LineSegment{px(500, 500), px(501, 500)}},
                                           Edge{LineSegment{px(501, 500), px(502, 500)}},
                                           Edge{LineSegment{px(502, 500), px(503, 500)}},
                                           Edge{LineSegment{px(0, 0), px(0, 7)}}})}});
  }
  {
    // With NumFillBits 0 the fill flag reads no bits; a misread would shift the edge after it.
    BitWriter w;
    // Both fill flags are set, yet the expected edge has indices 0 because no value bits follow
    // them.
    ShapeRecordWriter(w, 1, 0, 0).change({.fill0 = 0, .fill1 = 0}).line(-5, 0).end();
    cases.push_back(
        {"fill bits 0", 1, w.finish(),
         std::vector{group_of(kTwoFills, {}, {Edge{LineSegment{px(0, 0), px(-5, 0)}}})}});
  }
  {
    BitWriter w;
    // In version 1 the first group keeps kTwoFills and fill0 2 still indexes it; only one group
    // comes out.
    ShapeRecordWriter(w, 1, 2, 0)
        .change({.fill0 = 2, .new_styles = NewStylesSpec{{SolidFillSpec{}}, {}, 1, 0}})
        .line(10, 0)
        .end();
    cases.push_back(
        {"version 1 ignores new styles", 1, w.finish(),
         std::vector{group_of(kTwoFills, {}, {Edge{LineSegment{px(0, 0), px(10, 0)}, 2}})}});
  }
  {
    BitWriter w;
    // After the new styles only the new fill and line exist; fill0 1 carries over, fill1 2 is set,
    // and the 20-twip line is 1 pixel wide with colour 0, 0, 0.
    ShapeRecordWriter(w, 2, 2, 0)
        .change({.fill0 = 1})
        .line(10, 0)
        .change({.move_to = std::pair{200, 0},
                 .fill1 = 2,
                 .new_styles = NewStylesSpec{{SolidFillSpec{{0, 0, 9}}}, {LineSpec{20, {}}}, 3, 1}})
        .line(0, 20)
        .change({.line = 1})
        .line(0, 20)
        .end();
    cases.push_back(
        {"version 2 new styles start a group; indices and pen carry over", 2, w.finish(),
         std::vector{group_of(kTwoFills, {}, {Edge{LineSegment{px(0, 0), px(10, 0)}, 1, 0, 0}}),
                     group_of({SolidFill{rgb(0, 0, 9)}}, {LineStyle{rgb(0, 0, 0), 1}},
                              {Edge{LineSegment{px(200, 0), px(200, 20)}, 1, 2, 0},
                               Edge{LineSegment{px(200, 20), px(200, 40)}, 1, 2, 1}})}});
  }
  {
    // 17-bit curve deltas take two loads, 14-bit ones exactly one; a 17-bit general line.
    BitWriter w;
    // Control and anchor are relative in turn: 65535 then -40000 gives x 25535; the second curve
    // adds 8191 and 100 to reach 33826, and the line subtracts 65536 to reach -31710.
    ShapeRecordWriter(w, 1, 1, 0)
        .change({.fill0 = 1})
        .curve(65535, -65536, -40000, 30000)
        .curve(8191, -8192, 100, -100)
        .line(-65536, 65535)
        .end();
    cases.push_back(
        {"wide deltas", 1, w.finish(),
         std::vector{group_of(
             kTwoFills, {},
             {Edge{CurveSegment{px(0, 0), px(65535, -65536), px(25535, -35536)}, 1},
              Edge{CurveSegment{px(25535, -35536), px(33726, -43728), px(33826, -43828)}, 1},
              Edge{LineSegment{px(33826, -43828), px(-31710, 21707)}, 1}})}});
  }
  {
    // A move to where the pen stands continues the run; a move away or a new style does not.
    BitWriter w;
    // All four edges fall in one group; where runs break is only seen in the paths, checked
    // against group_paths in the loop below.
    ShapeRecordWriter(w, 1, 1, 1)
        .change({.move_to = std::pair{10, 10}, .fill0 = 1})
        .line(30, 0)
        .change({.move_to = std::pair{40, 10}})
        .line(0, 30)
        .change({.move_to = std::pair{0, 0}})
        .line(5, 0)
        .change({.line = 1})
        .line(5, 0)
        .end();
    cases.push_back({"moves to the same twip and away", 1, w.finish(),
                     std::vector{group_of(kTwoFills, {},
                                          {Edge{LineSegment{px(10, 10), px(40, 10)}, 1},
                                           Edge{LineSegment{px(40, 10), px(40, 40)}, 1},
                                           Edge{LineSegment{px(0, 0), px(5, 0)}, 1},
                                           Edge{LineSegment{px(5, 0), px(10, 0)}, 1, 0, 1}})}});
  }
  {
    // Far out, neighbouring twips share a float: the run goes on where the pixels meet.
    BitWriter w;
    // The first line ends at twip 100000010 and the move goes to 100000011; their pixel values
    // meet, so the paths join the two lines.
    ShapeRecordWriter(w, 1, 1, 0)
        .change({.move_to = std::pair{100000000, 0}, .fill0 = 1})
        .line(10, 0)
        .change({.move_to = std::pair{100000011, 0}})
        .line(10, 0)
        .end();
    cases.push_back(
        {"a move to a twip of the same pixel", 1, w.finish(),
         std::vector{group_of(kTwoFills, {},
                              {Edge{LineSegment{px(100000000, 0), px(100000010, 0)}, 1},
                               Edge{LineSegment{px(100000011, 0), px(100000021, 0)}, 1}})}});
  }
  {
    BitWriter w;
    // Without the end record the reader runs out of bits and both decoders fail.
    ShapeRecordWriter(w, 1, 1, 0).change({.fill0 = 1}).line(10, 0);
    cases.push_back({"missing end record", 1, w.finish(), std::nullopt});
  }
  {
    BitWriter w;
    // Dropping the last byte cuts the curve, and no end record follows either.
    ShapeRecordWriter(w, 1, 1, 0).curve(1000, 1000, 1000, 1000);
    Bytes body = w.finish();
    body.pop_back();
    cases.push_back({"edge cut short", 1, body, std::nullopt});
  }
  // An empty body lacks even the byte with the style bit counts.
  cases.push_back({"no bits byte", 1, Bytes{}, std::nullopt});

  // Decodes each body once into groups and once into paths; both must succeed or fail together.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwfReader r(c.body);
    const auto groups = read_shape_records(r, c.version, kTwoFills, {});
    ASSERT_EQ(groups.has_value(), c.expected.has_value());
    SwfReader direct(c.body);
    const auto paths = read_shape_paths(direct, c.version, kTwoFills, {});
    ASSERT_EQ(paths.has_value(), c.expected.has_value());
    if (!groups) continue;
    ASSERT_EQ(groups->size(), c.expected->size());
    for (size_t i = 0; i < groups->size(); ++i) {
      EXPECT_EQ((*groups)[i].fill_styles, (*c.expected)[i].fill_styles) << "group " << i;
      EXPECT_EQ((*groups)[i].line_styles, (*c.expected)[i].line_styles) << "group " << i;
      EXPECT_EQ((*groups)[i].edges, (*c.expected)[i].edges) << "group " << i;
    }
    // Only the grouping reader's position is checked against the end of the body.
    EXPECT_EQ(r.remaining(), 0u);

    // Read straight into runs, the same records give the paths of the grouped edge lists.
    ASSERT_EQ(paths->size(), groups->size());
    for (size_t i = 0; i < paths->size(); ++i) {
      // group_paths turns a grouped edge list into paths; the direct reader must give the same
      // result.
      EXPECT_EQ((*paths)[i], group_paths((*groups)[i])) << "group " << i;
    }
  }
}

// A group keeps its points in 16-bit twips while every coordinate fits, in pixels otherwise;
// either way they read back as the same pixels.
TEST(ShapePaths, PointsStayInTwipsWhileEveryCoordinateFits16Bits) {
  struct Case {
    int32_t x;
    bool in_twips;
  };
  // The edges of the int16 range: 32767 and -32768 keep twips, one twip further out switches to
  // pixel points.
  const Case cases[] = {{32767, true}, {-32768, true}, {32768, false}, {-32769, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    BitWriter w;
    ShapeRecordWriter(w, 1, 1, 0)
        .change({.move_to = std::pair{c.x, 0}, .fill0 = 1})
        .line(0, 10)
        .end();
    const Bytes body = w.finish();
    SwfReader r(body);
    const auto paths = read_shape_paths(r, 1, kTwoFills, {});
    ASSERT_TRUE(paths);
    const EdgeStore& edges = paths->at(0).edges;
    // A single line has two points, held in exactly one of the two stores.
    EXPECT_EQ(edges.twips.size(), c.in_twips ? 2u : 0u);
    EXPECT_EQ(edges.points.size(), c.in_twips ? 0u : 2u);
    // point_count and point_at read whichever store holds the points, so both layouts give the
    // same pixels.
    ASSERT_EQ(point_count(edges), 2u);
    EXPECT_EQ(point_at(edges, 0), px(c.x, 0));
    EXPECT_EQ(point_at(edges, 1), px(c.x, 10));
  }
}

TEST(ShapeRecords, PenBeyondThirtyTwoBitsDoesNotOverflow) {
  // 2^30 - 1 plus 20000 steps of 65535 twips passes INT32_MAX.
  BitWriter w;
  ShapeRecordWriter records(w, 1, 0, 0);
  // Starting at 2^30 - 1, 20000 steps of 65535 twips reach 2384441823, above INT32_MAX at
  // 2147483647.
  records.change({.move_to = std::pair{(1 << 30) - 1, 0}});
  for (int i = 0; i < 20000; ++i) records.line(65535, 0);
  records.end();
  const Bytes body = w.finish();
  SwfReader r(body);
  const auto groups = read_shape_records(r, 1, {}, {});
  ASSERT_TRUE(groups);
  ASSERT_EQ((*groups)[0].edges.size(), 20000u);
  const auto& last = std::get<LineSegment>((*groups)[0].edges.back().segment);
  // The expected end is summed in int64 before the division by 20, so any 32-bit wrap in the
  // reader would show here.
  EXPECT_EQ(last.to.x, static_cast<float>(int64_t{(1 << 30) - 1} + int64_t{20000} * 65535) / 20.0f);
}

// Walks the tags of an uncompressed SWF and returns the body of the first tag with `code`.
std::optional<Bytes> find_tag_body(const Bytes& swf, uint16_t code) {
  // Needs at least 8 bytes and the uncompressed signature; the first 8 bytes are skipped before
  // the frame rect.
  if (swf.size() < 8 || swf[0] != 'F' || swf[1] != 'W' || swf[2] != 'S') return std::nullopt;
  SwfReader r(std::span<const uint8_t>(swf).subspan(8));
  // After the frame rect come two u16 fields, read and dropped before the tags begin.
  if (!read_rect(r) || !r.read_u16() || !r.read_u16()) return std::nullopt;
  // The upper 10 bits of a tag header give the code and the low 6 bits the length; 0x3F means a
  // u32 length follows.
  while (auto header = r.read_u16()) {
    const uint16_t tag_code = *header >> 6;
    uint32_t length = *header & 0x3F;
    if (length == 0x3F) {
      auto long_length = r.read_u32();
      if (!long_length) return std::nullopt;
      length = *long_length;
    }
    // A length beyond the remaining bytes fails the read and ends the search with no result.
    auto body = r.read_bytes(length);
    if (!body) return std::nullopt;
    if (tag_code == code) return Bytes(body->begin(), body->end());
    // Tag 0 ends the tag list, so the search stops there even if bytes remain.
    if (tag_code == 0) break;
  }
  return std::nullopt;
}

TEST(ShapeRecords, DecodesTheShapeOfAnOutsideWriter) {
  // Made by tests/data/make_ffmpeg_swf.sh: a bitmap-filled rectangle holding the video frame.
  std::ifstream in(std::string(VELMORA_TEST_DATA_DIR) + "/ffmpeg_testsrc.swf", std::ios::binary);
  ASSERT_TRUE(in) << "missing test data";
  const Bytes swf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto body = find_tag_body(swf, 2);
  ASSERT_TRUE(body) << "no DefineShape";

  SwfReader r(*body);
  // The first field of the body is the shape id, 1 here.
  EXPECT_EQ(r.read_u16(), 1u);
  // ffmpeg writes the rectangle in twips, one twip per video pixel.
  EXPECT_EQ(read_rect(r), (Rect{0, 0, 64 / 20.0f, 48 / 20.0f}));
  // Styles are read with version 1, as for tag 2.
  auto styles = read_style_arrays(r, 1);
  ASSERT_TRUE(styles);
  ASSERT_EQ(styles->first.size(), 1u);
  const auto* fill = std::get_if<BitmapFill>(&styles->first[0]);
  ASSERT_NE(fill, nullptr);
  EXPECT_FALSE(fill->repeating);
  EXPECT_TRUE(fill->smoothed);
  EXPECT_TRUE(styles->second.empty());

  // Records index into the styles just read, so the single bitmap fill is index 1 on each edge.
  auto groups = read_shape_records(r, 1, styles->first, styles->second);
  ASSERT_TRUE(groups);
  EXPECT_EQ(r.remaining(), 0u) << "the end record must close the body";
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].edges, (std::vector<Edge>{
                                    Edge{LineSegment{px(0, 0), px(64, 0)}, 1},
                                    Edge{LineSegment{px(64, 0), px(64, 48)}, 1},
                                    Edge{LineSegment{px(64, 48), px(0, 48)}, 1},
                                    Edge{LineSegment{px(0, 48), px(0, 0)}, 1},
                                }));
}

// Shape id 9 in version 3 with a 400 by 200 twip rectangle, which is 20 by 10 pixels.
TEST(ShapeRecords, SolidRectangleBodyFromTheWriter) {
  // The ready-made body other tests use as "any plain shape" must decode as a square outline.
  const Bytes body = test::solid_rect_shape_body(9, 3, 400, 200, Color8{10, 20, 30, 40});
  SwfReader r(body);
  EXPECT_EQ(r.read_u16(), 9u);
  EXPECT_EQ(read_rect(r), (Rect{0, 0, 20, 10}));
  auto styles = read_style_arrays(r, 3);
  ASSERT_TRUE(styles);
  // Version 3 keeps the alpha byte, so the fill alpha is 40/255.
  EXPECT_EQ(styles->first, (std::vector<FillStyle>{SolidFill{rgba(10, 20, 30, 40)}}));
  auto groups = read_shape_records(r, 3, styles->first, styles->second);
  ASSERT_TRUE(groups);
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].edges, (std::vector<Edge>{
                                    Edge{LineSegment{px(0, 0), px(400, 0)}, 1},
                                    Edge{LineSegment{px(400, 0), px(400, 200)}, 1},
                                    Edge{LineSegment{px(400, 200), px(0, 200)}, 1},
                                    Edge{LineSegment{px(0, 200), px(0, 0)}, 1},
                                }));
}

TEST(MorphStyles, ReadMorphFillStyle) {
  struct Case {
    const char* name;
    Bytes body;
    std::optional<MorphFillStyle> expected;
  };
  std::vector<Case> cases;
  // A morph solid fill is type 0x00 followed by the start and end RGBA colours.
  cases.push_back({"solid", BitWriter{}.u8(0x00).rgba(255, 0, 0, 255).rgba(0, 0, 255, 0).finish(),
                   MorphFillStyle{SolidFill{rgba(255, 0, 0, 255)}, SolidFill{rgba(0, 0, 255, 0)}}});
  // Start and end matrices come first; the end scale 2 becomes 1638.4 and its translation of 20,
  // 40 twips becomes 1, 2 pixels. Each of the 2 stops gives a start ratio and colour, then an end
  // ratio and colour.
  cases.push_back({"radial gradient",
                   BitWriter{}
                       .u8(0x12)
                       .matrix(std::pair{65536, 65536}, std::nullopt, 0, 0)
                       .matrix(std::pair{131072, 131072}, std::nullopt, 20, 40)
                       .u8(0xC2)  // spread bits are ignored in morph gradients
                       .u8(0)
                       .rgba(1, 2, 3, 4)
                       .u8(10)
                       .rgba(5, 6, 7, 8)
                       .u8(255)
                       .rgba(9, 10, 11, 12)
                       .u8(200)
                       .rgba(13, 14, 15, 16)
                       .finish(),
                   MorphFillStyle{GradientFill{{{0, rgba(1, 2, 3, 4)}, {1, rgba(9, 10, 11, 12)}},
                                               Matrix{819.2f, 0, 0, 819.2f, 0, 0},
                                               RadialGradient{},
                                               SpreadMode::Pad},
                                  GradientFill{{{10 / 255.0f, rgba(5, 6, 7, 8)},
                                                {200 / 255.0f, rgba(13, 14, 15, 16)}},
                                               Matrix{1638.4f, 0, 0, 1638.4f, 1, 2},
                                               RadialGradient{},
                                               SpreadMode::Pad}}});
  // One bitmap id serves both ends; the start scale of 20 becomes 1, and the end matrix with
  // default scale becomes 0.05 with a 1-pixel translation.
  cases.push_back({"bitmap 0x41",
                   BitWriter{}
                       .u8(0x41)
                       .u16(3)
                       .matrix(std::pair{20 * 65536, 20 * 65536}, std::nullopt, 0, 0)
                       .matrix(std::nullopt, std::nullopt, 20, 0)
                       .finish(),
                   MorphFillStyle{BitmapFill{3, Matrix{1, 0, 0, 1, 0, 0}, false, true},
                                  BitmapFill{3, Matrix{0.05f, 0, 0, 0.05f, 1, 0}, false, true}}});
  // Focal gradients are rejected in morph fills.
  cases.push_back(
      {"focal gradient fails", BitWriter{}.u8(0x13).u8(0).u8(0).u8(0).finish(), std::nullopt});
  // Only the start colour is present, so the end colour read fails.
  cases.push_back(
      {"end colour missing", BitWriter{}.u8(0x00).rgba(1, 2, 3, 4).finish(), std::nullopt});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwfReader r(c.body);
    // The reader position is checked only when a style is expected.
    EXPECT_EQ(read_morph_fill_style(r), c.expected);
    if (c.expected) {
      EXPECT_EQ(r.remaining(), 0u);
    }
  }
}

TEST(MorphStyles, ReadMorphLineStyle) {
  // Both widths come first, then both colours: 20 and 50 twips become 1.0 and 2.5 pixels.
  const Bytes body = BitWriter{}.u16(20).u16(50).rgba(1, 2, 3, 4).rgba(5, 6, 7, 8).finish();
  SwfReader r(body);
  EXPECT_EQ(read_morph_line_style(r),
            (MorphLineStyle{rgba(1, 2, 3, 4), 1.0f, rgba(5, 6, 7, 8), 2.5f}));
  // Dropping the last byte cuts the end colour, so the whole style fails.
  Bytes short_body = body;
  short_body.pop_back();
  SwfReader s(short_body);
  EXPECT_EQ(read_morph_line_style(s), std::nullopt);
}

TEST(GlyphOffsets, NarrowAndWideEntries) {
  const Bytes narrow = BitWriter{}.u16(6).u16(0x1234).u16(0xFFFF).u8(1).finish();
  SwfReader r(narrow);
  // With the flag false each entry is a u16; with it true each entry is a u32.
  GlyphOffsetReader offsets{&r, false};
  EXPECT_EQ(next_glyph_offset(offsets), 6u);
  EXPECT_EQ(next_glyph_offset(offsets), 0x1234u);
  EXPECT_EQ(next_glyph_offset(offsets), 0xFFFFu);
  EXPECT_FALSE(offsets.failed);
  EXPECT_EQ(next_glyph_offset(offsets), 0u);  // one byte left is not an entry
  EXPECT_TRUE(offsets.failed);

  const Bytes wide = BitWriter{}.u32(0x00012345).u16(7).finish();
  SwfReader w(wide);
  GlyphOffsetReader wide_offsets{&w, true};
  EXPECT_EQ(next_glyph_offset(wide_offsets), 0x00012345u);
  EXPECT_FALSE(wide_offsets.failed);
  // After the u32 only two bytes remain, too few for a wide entry, so 0 comes back and the failure
  // is set.
  EXPECT_EQ(next_glyph_offset(wide_offsets), 0u);
  EXPECT_TRUE(wide_offsets.failed);
}

}  // namespace
}  // namespace velmora
