/*
 * Tests parse_tags, which reads a stream of SWF tags into a Movie and returns the main timeline as
 * a SpriteDefinition or a LoadError. Each test builds its stream with the support writers, or from
 * raw bytes, and passes it to parse(). parse() runs parse_tags on a fresh Movie and keeps both the
 * movie and the result. Tests then check the error text, the movie's registrations (background,
 * exports, characters, shared place names) or the decoded frames. They read frames back through
 * test::display_tags and test::sound_starts. The cases cover tag framing, truncation of every
 * record, frame and label bookkeeping, PlaceObject2 and StartSound fields, DefineSprite nesting
 * and the frame-count limits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "support/definition_writer.h"
#include "support/movie_fixture.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "swf/movie.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;
using test::concat;
using test::end_tag;
using test::show_frame;
using test::tag;

// Keeps the movie beside the result, because parse_tags writes into the movie even when it fails;
// tests check what was registered before an error.
struct Parsed {
  Movie movie;
  // Holds the main timeline on success and the LoadError on failure.
  std::variant<SpriteDefinition, LoadError> result;

  bool ok() const { return std::holds_alternative<SpriteDefinition>(result); }
  // Throws std::bad_variant_access when the load failed, so callers assert ok() first.
  const SpriteDefinition& timeline() const { return std::get<SpriteDefinition>(result); }
  // Returns "(no error)" on success so every test can compare one string against the expected
  // text; the definition-cut test compares against that exact sentinel.
  std::string error() const {
    auto* e = std::get_if<LoadError>(&result);
    return e ? e->message : std::string("(no error)");
  }
};

Parsed parse(const Bytes& stream) {
  // The LoadError placeholder is replaced straight away; parse_tags needs p.movie to exist before
  // it can register into it.
  Parsed p{Movie{}, LoadError{}};
  p.result = parse_tags(p.movie, stream);
  return p;
}

// A minimal placement with only the depth and character 1 set; tests use its depth to check order
// and framing.
Bytes place_at(uint16_t depth) {
  test::PlaceObject2 place;
  place.depth = depth;
  place.character_id = 1;
  return test::place_object2(place);
}

// A StartSound with only the sound id set, so every optional part is left at the writer's
// defaults.
Bytes sound_start(uint16_t sound_id) {
  test::StartSound start;
  start.sound_id = sound_id;
  return test::start_sound(start);
}

// Tests expect nullptr for an id that no loaded sprite registered, including after a failed load.
const SpriteDefinition* sprite_of(const Movie& movie, uint16_t id) {
  return find_character<Sprite>(movie, id);
}

// Raw bytes, so the framing under test is visible.
struct ErrorCase {
  // Printed with a failing expectation so the row can be found.
  const char* name;
  Bytes stream;
  // The exact LoadError message expected, including the tag code in parentheses.
  const char* error;
};

TEST(TagFraming, MalformedStreamsNameTheFailure) {
  // The first four rows break the framing itself and share the framing message, including a length
  // field near the top of the u32 range. The rest frame correctly but carry a body too short for a
  // required field, so each fails with its record's own text.
  const ErrorCase cases[] = {
      {"last tag passes the end", {0x8A, 0x06, 0x00, 0x01, 0x00}, "truncated SWF tag"},
      {"one byte left", concat({show_frame(), {0x40}}), "truncated SWF tag"},
      {"long form with 5 bytes left", {0x7F, 0x00, 0x00, 0x00, 0x00}, "truncated SWF tag"},
      {"long length past 4 GiB end", {0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, "truncated SWF tag"},
      {"background of 2 bytes", tag(9, {1, 2}), "unreadable background (tag 9)"},
      {"start sound of 2 bytes", tag(15, {1, 0}), "unreadable sound start (tag 15)"},
      {"start sound envelope short",
       tag(15, BitWriter{}.u16(1).u8(0x08).u8(2).u32(0).u16(1).u16(1).finish()),
       "unreadable sound start (tag 15)"},
      {"start sound loops missing", tag(15, {1, 0, 0x04, 7}), "unreadable sound start (tag 15)"},
      {"placement of 2 bytes", tag(26, {0x00, 0x01}), "unreadable placement (tag 26)"},
      {"placement id missing", tag(26, {0x02, 0x01, 0x00}), "unreadable placement (tag 26)"},
      {"placement name unterminated", tag(26, {0x20, 0x01, 0x00, 'a'}),
       "unreadable placement (tag 26)"},
      {"placement clip depth short", tag(26, {0x40, 0x01, 0x00, 0x05}),
       "unreadable placement (tag 26)"},
      {"removal of 1 byte", tag(28, {1}), "unreadable removal (tag 28)"},
      {"sprite of 3 bytes", tag(39, {1, 0, 1}), "unreadable sprite (tag 39)"},
      {"label unterminated", tag(43, {'a', 'b'}), "unreadable label (tag 43)"},
      {"exports cut short", tag(56, BitWriter{}.u16(2).u16(1).string("a").u16(2).finish()),
       "unreadable exports (tag 56)"},
  };
  // Each stream is parsed on its own fresh Movie, so one row cannot affect another.
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.stream).error(), c.error) << c.name;
  }
}

// The body of a framed tag.
Bytes body_of(const Bytes& framed) {
  // A short header is 2 bytes. When the low six bits of the first byte are all set (0x3F), a u32
  // length follows, which makes the header 6 bytes.
  const size_t header = (framed[0] & 0x3F) == 0x3F ? 6 : 2;
  return Bytes(framed.begin() + static_cast<std::ptrdiff_t>(header), framed.end());
}

// Each record with every optional part present, cut at every length: a read past the end of
// any field fails the load with the record's own text.
TEST(TagFraming, EveryCutOfARecordFailsWithItsText) {
  // Sets every optional PlaceObject2 part (move, character, matrix, colour transform, ratio, name,
  // clip depth) so every field read can be cut.
  test::PlaceObject2 place;
  place.depth = 3;
  place.move = true;
  place.character_id = 9;
  place.matrix = BitWriter{}.matrix({{65536, -65536}}, {{100, 200}}, 40, -40).finish();
  place.color_transform = BitWriter{}.cxform({{256, 128, 64, 256}}, {{1, 2, 3, 4}}).finish();
  place.ratio = 7;
  place.name = "part";
  place.clip_depth = 12;
  // In and out points, loops and a two-point envelope make every flagged StartSound part present.
  test::StartSound start;
  start.sound_id = 4;
  start.in_point = 10;
  start.out_point = 20;
  start.loops = 3;
  start.envelope = std::vector<test::EnvelopeLevel>{{0, 1, 2}, {5, 3, 4}};
  // One record kind: its tag code, its complete body and the text every truncation must give.
  struct Case {
    uint16_t code;
    Bytes body;
    const char* error;
  };
  const Case cases[] = {
      {26, body_of(test::place_object2(place)), "unreadable placement (tag 26)"},
      {15, body_of(test::start_sound(start)), "unreadable sound start (tag 15)"},
      {28, body_of(test::remove_object2(5)), "unreadable removal (tag 28)"},
      {43, body_of(test::frame_label("start")), "unreadable label (tag 43)"},
      {56, body_of(test::export_assets({{1, "a"}, {2, "bc"}})), "unreadable exports (tag 56)"},
      {9, body_of(test::set_background_color(1, 2, 3)), "unreadable background (tag 9)"},
  };
  for (const Case& c : cases) {
    // The whole body must load first; otherwise a failure at a cut could come from the writer
    // rather than from truncation.
    ASSERT_TRUE(parse(tag(c.code, c.body)).ok()) << c.error;
    // Tries every proper prefix, from empty to one byte short. tag() reframes each prefix with its
    // own length, so the framing stays valid and only the record read runs short. For example, the
    // label "start" has a 6-byte body (five characters and a terminator), so cuts 0 to 5 all lack
    // the terminator and fail.
    for (size_t cut = 0; cut < c.body.size(); ++cut) {
      const Bytes part(c.body.begin(), c.body.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(parse(tag(c.code, part)).error(), c.error) << "cut at " << cut;
    }
  }
}

// Every definition kind read with the sticky failure, with its optional parts present, cut at
// every length and followed by a tag of nonzero bytes that a read past the cut could see. A
// cut before loads_from fails the load with the definition's text; from there on the
// definition still loads (a shorter sound, a bitmap without its alpha plane).
TEST(TagFraming, EveryCutOfADefinitionFailsWithItsText) {
  // One glyph with a move, a line and a curve gives the font a non-trivial shape to cut through.
  BitWriter glyph;
  test::ShapeRecordWriter(glyph, 1, 1, 0)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1})
      .line(200, 0)
      .curve(-20, 100, -180, 100)
      .end();
  // Wide offsets, two glyphs, codes and a layout block make every optional part of the font body
  // present.
  test::FontFields font;
  font.wide_offsets = true;
  font.glyph_shapes = {glyph.finish(), Bytes{0x10, 0x00}};
  font.codes = {65, 66};
  font.layout = test::FontFields::Layout{900, 200, 20, {300, -40}};

  // Font id, class, colour, max length, layout, variable name and initial text are all set, so
  // each flagged field is read.
  test::EditTextFields edit;
  edit.font_id = 3;
  edit.font_class = "Sans";
  edit.color = std::array<uint8_t, 4>{1, 2, 3, 4};
  edit.max_length = 40;
  edit.layout = test::EditTextFields::Layout{2, 20, 40, 0, -20};
  edit.variable_name = "score";
  edit.initial_text = "0";

  // Two button records; hit copies up, including its colour transform, and changes only the flags
  // and depth.
  test::ButtonRecordFields up;
  up.character_id = 2;
  up.tx = 100;
  up.mult = std::array<int32_t, 4>{256, 128, 64, 256};
  up.add = std::array<int32_t, 4>{1, -2, 3, 0};
  test::ButtonRecordFields hit = up;
  hit.flags = 0x08;
  hit.depth = 2;

  // An 8x8 grey JPEG with a zlib-compressed 64-byte alpha plane. The alpha plane sits at the end
  // of the body, so a cut anywhere inside it still loads a bitmap without alpha.
  const Bytes jpeg = test::encode_jpeg(test::JpegKind::Rgb, 8, 8, Bytes(8 * 8 * 3, 0x80));
  const Bytes alpha = test::zlib_compress(Bytes(8 * 8, 0x40));
  const Bytes jpeg_body = test::define_bits_jpeg3_body(7, jpeg, alpha);
  const Bytes sound_body = test::define_sound_body(6, 3, 1, true, false, 2, {1, 2, 3, 4});

  // One definition kind, its full body and the shortest cut that still loads.
  struct Case {
    const char* name;
    uint16_t code;
    Bytes body;
    // SIZE_MAX means no proper cut of this body loads.
    size_t loads_from;
  };
  const Case cases[] = {
      {"font", 75, test::define_font3_body(5, font), SIZE_MAX},
      {"edit text", 37, test::define_edit_text_body(5, edit), SIZE_MAX},
      {"button", 34, test::define_button2_body(5, {up, hit}), SIZE_MAX},
      {"sound", 14, sound_body, 7},
      {"jpeg", 35, jpeg_body, jpeg_body.size() - alpha.size()},
      {"lossless", 36, test::define_bits_lossless2_body(5, 5, 2, 2, 0, Bytes(16, 0x7F)), SIZE_MAX},
      {"palette", 36,
       test::define_bits_lossless2_body(5, 3, 3, 1, 1, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 0, 0}),
       SIZE_MAX},
  };
  // A following tag of 0xFF bytes with code 200, which is skipped like other unknown codes. A
  // reader that ran past the cut would see nonzero data here instead of running out of input.
  const Bytes after = tag(200, Bytes(16, 0xFF));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, code 75 gives "unreadable definition (tag 75)".
    const std::string error = "unreadable definition (tag " + std::to_string(c.code) + ")";
    // The full body must load first, with the trailing tag skipped.
    ASSERT_TRUE(parse(concat({tag(c.code, c.body), after})).ok());
    for (size_t cut = 0; cut < c.body.size(); ++cut) {
      const Bytes part(c.body.begin(), c.body.begin() + static_cast<std::ptrdiff_t>(cut));
      const Parsed p = parse(concat({tag(c.code, part), after}));
      // A cut shorter than loads_from must give the definition's text, and any longer cut must
      // load cleanly. For the JPEG, a cut at body size minus 64 keeps the whole image and drops
      // only the alpha plane, so it loads.
      EXPECT_EQ(p.error(), cut < c.loads_from ? error : "(no error)") << "cut at " << cut;
    }
  }
}

TEST(TagFraming, LongFormWithSmallLengthIsReadAsLong) {
  // Length field 63 is always followed by a u32 length, here 2.
  const Bytes stream = concat({tag(43, BitWriter{}.string("a").finish(), true), place_at(3)});
  // Confirms the writer really used the long form, so the test does not pass on a short header.
  ASSERT_EQ(stream[0] & 0x3F, 0x3F);
  const Parsed p = parse(stream);
  ASSERT_TRUE(p.ok()) << p.error();
  // Labels are 1-based: a label before the first ShowFrame names frame 1.
  EXPECT_EQ(p.timeline().labels.at("a"), 1);
  ASSERT_EQ(p.timeline().frames.size(), 1u);
  // The placement can only be found if the parser stepped over exactly the 6-byte header and the
  // 2-byte body of the long label tag.
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(p.movie, p.timeline(), 0).at(0)).depth, 3);
}

TEST(TagFraming, ParsingStopsAtTheFirstErrorKeepingEarlierRegistrations) {
  // An empty removal body fails between two export tags.
  const Parsed p = parse(concat(
      {test::export_assets({{1, "first"}}), tag(28, {}), test::export_assets({{2, "second"}})}));
  EXPECT_EQ(p.error(), "unreadable removal (tag 28)");
  // The first export stays registered after the failure; the second is never reached.
  EXPECT_EQ(p.movie.exports, (StringMap<uint16_t>{{"first", 1}}));
}

TEST(TagFraming, DefinitionCodesFailWhenUnreadableOtherTagsAreSkipped) {
  // Each of these codes is parsed as a definition, so a one-byte body fails with the shared
  // definition text.
  for (uint16_t code : {2, 11, 14, 22, 32, 33, 34, 35, 36, 37, 46, 75}) {
    EXPECT_EQ(parse(tag(code, {0x01})).error(),
              "unreadable definition (tag " + std::to_string(code) + ")");
  }
  // Bytecode, other bitmap and font formats, streams and unknown codes: skipped whatever
  // their body holds.
  for (uint16_t code : {4, 5, 6, 7, 8, 10, 12, 18, 19, 20, 21, 45, 48, 59, 70, 83, 200, 1023}) {
    // Each code is given both a one-byte body and an empty one, then a placement. The placement is
    // only found if skipping honours each tag's length, including zero.
    const Parsed p = parse(concat({tag(code, {0x01}), tag(code, {}), place_at(1)}));
    ASSERT_TRUE(p.ok()) << "code " << code << ": " << p.error();
    // Skipped tags register no character.
    EXPECT_TRUE(test::defined_kinds(p.movie).empty()) << code;
    EXPECT_EQ(p.timeline().frames.size(), 1u) << code;
  }
}

// One stream and the frames and labels it must produce.
struct TimelineCase {
  const char* name;
  std::vector<Bytes> tags;
  std::vector<size_t> entries_per_frame;  // display tags plus sound starts
  // Label name to 1-based frame number.
  std::map<std::string, uint16_t> labels;
};

TEST(Timeline, FramesAndLabels) {
  const Bytes label_a = test::frame_label("a");
  const Bytes sound = sound_start(4);
  // The trailing-label row gives two frames but names frame 3: a label after the last ShowFrame
  // creates no frame. The End rows show that End stops parsing, so a malformed tag after it is
  // never read.
  const TimelineCase cases[] = {
      {"empty stream", {}, {}, {}},
      {"only End", {end_tag()}, {}, {}},
      {"label before the first frame", {label_a, show_frame(), show_frame()}, {0, 0}, {{"a", 1}}},
      {"label after the third frame",
       {show_frame(), show_frame(), show_frame(), test::frame_label("b"), place_at(1),
        show_frame()},
       {0, 0, 0, 1},
       {{"b", 4}}},
      {"repeated label keeps the later",
       {label_a, show_frame(), label_a, show_frame()},
       {0, 0},
       {{"a", 2}}},
      {"trailing label names frame n + 1",
       {show_frame(), show_frame(), label_a},
       {0, 0},
       {{"a", 3}}},
      {"two ShowFrames give an empty frame",
       {place_at(1), show_frame(), show_frame(), place_at(2), show_frame()},
       {1, 0, 1},
       {}},
      {"trailing tags form a last frame", {show_frame(), place_at(1), sound}, {0, 2}, {}},
      {"trailing sound alone forms a frame", {show_frame(), sound}, {0, 1}, {}},
      {"ShowFrame then End adds none",
       {place_at(1), show_frame(), end_tag(), place_at(2)},
       {1},
       {}},
      {"tags after End are ignored, even malformed",
       {place_at(1), end_tag(), tag(26, {})},
       {1},
       {}},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(concat(c.tags));
    ASSERT_TRUE(p.ok()) << c.name << ": " << p.error();
    std::vector<size_t> entries;
    for (const auto& f : p.timeline().frames) {
      // Counts display tags and sound starts together, matching entries_per_frame.
      entries.push_back(f.tag_count + f.sound_count);
    }
    EXPECT_EQ(entries, c.entries_per_frame) << c.name;
    // The timeline's labels are copied into a std::map so they compare against the expected map
    // whatever the StringMap's order.
    const std::map<std::string, uint16_t> labels(p.timeline().labels.begin(),
                                                 p.timeline().labels.end());
    EXPECT_EQ(labels, c.labels) << c.name;
  }
}

TEST(Timeline, DisplayTagsAndSoundsKeepFileOrder) {
  // Placements, a removal and sound starts interleave within one frame.
  const Parsed p = parse(
      concat({place_at(5), sound_start(8), test::remove_object2(5), sound_start(9), place_at(6)}));
  ASSERT_TRUE(p.ok()) << p.error();
  ASSERT_EQ(p.timeline().frames.size(), 1u);
  // Display tags and sound starts come back as separate lists, each in file order within its kind.
  const std::vector<DisplayTag> tags = test::display_tags(p.movie, p.timeline(), 0);
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(std::get<PlaceTag>(tags[0]).depth, 5);
  EXPECT_EQ(std::get<RemoveTag>(tags[1]), RemoveTag{5});
  EXPECT_EQ(std::get<PlaceTag>(tags[2]).depth, 6);
  const std::vector<SoundStart> sounds = test::sound_starts(p.timeline(), 0);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].sound_id, 8);
  EXPECT_EQ(sounds[1].sound_id, 9);
}

TEST(PlaceObject2, EveryFieldIsRead) {
  // Scale and rotate are 16.16 fixed point, so 0x20000 reads as 2.0, 0x8000 as 0.5 and 0x10000 as
  // 1.0. The translation is in twips: 40 and -60 become 2 and -3 pixels, as the expected Matrix
  // shows.
  const Bytes matrix =
      BitWriter{}.matrix({{0x20000, 0x8000}}, {{0x10000, -0x10000}}, 40, -60).finish();
  // Multipliers are divided by 256 (128 gives 0.5) and adds by 255 (255 gives 1.0, -51 gives
  // -0.2).
  const Bytes cxform = BitWriter{}.cxform({{256, 128, 0, 256}}, {{255, 0, -51, 0}}).finish();
  test::PlaceObject2 place;
  place.depth = 16385;
  place.move = true;
  place.character_id = 4;
  place.matrix = matrix;
  place.color_transform = cxform;
  place.ratio = 7;
  place.name = "hero";
  place.clip_depth = 16390;
  // The stream is a single placement with no ShowFrame, and it still forms frame 0.
  const Parsed p = parse(test::place_object2(place));
  ASSERT_TRUE(p.ok()) << p.error();
  PlaceTag expected;
  expected.name = "hero";
  expected.matrix = Matrix{2.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
  expected.color_transform = ColorTransform{{1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, -0.2f, 0.0f}};
  expected.character_id = 4;
  expected.ratio = 7;
  expected.clip_depth = 16390;
  expected.depth = 16385;
  expected.move = true;
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(p.movie, p.timeline(), 0).at(0)), expected);
}

TEST(PlaceObject2, BareMoveKeepsEveryOptionalAbsent) {
  // Only the move flag and the depth are present; comparing with a default PlaceTag checks that
  // every optional field stays unset.
  const Parsed p = parse(tag(26, {0x01, 0x10, 0x40}));
  ASSERT_TRUE(p.ok()) << p.error();
  PlaceTag expected;
  expected.depth = 0x4010;
  expected.move = true;
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(p.movie, p.timeline(), 0).at(0)), expected);
}

TEST(PlaceObject2, ClipActionsAreNotRead) {
  // Bit 7 with a body of arbitrary bytes after the depth.
  const Parsed p = parse(tag(26, {0x80, 0x02, 0x00, 0xFF, 0xFF, 0x00}));
  ASSERT_TRUE(p.ok()) << p.error();
  PlaceTag expected;
  expected.depth = 2;
  // Without the move flag set the placement reads as a plain placement at depth 2.
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(p.movie, p.timeline(), 0).at(0)), expected);
}

// Tags with each mix of optional parts, stored one after another in one timeline: each reads
// back as it went in, whatever the records before it put in the movie's pools.
TEST(PlaceRecord, EveryMixOfPartsRoundTrips) {
  // Every optional part set, matching the values of the PlaceObject2 test.
  PlaceTag every;
  every.name = "hero";
  every.matrix = Matrix{2.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
  every.color_transform = ColorTransform{{1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, -0.2f, 0.0f}};
  every.character_id = 4;
  every.ratio = 7;
  every.clip_depth = 16390;
  every.depth = 16385;
  every.move = true;
  PlaceTag none;
  none.depth = 3;
  PlaceTag name_only = none;
  name_only.name = "other";
  PlaceTag cxform_only = none;
  cxform_only.color_transform = ColorTransform{{0.5f, 0.5f, 0.5f, 0.25f}, {0, 0, 0, 0}};
  PlaceTag clip_only = none;
  clip_only.clip_depth = 0;  // a zero clip depth is still a clip depth
  PlaceTag ratio_only = none;
  // Like the zero clip depth, a zero ratio must come back present rather than absent.
  ratio_only.ratio = 0;
  const std::vector<DisplayTag> tags{every,     none,         name_only,  cxform_only,
                                     clip_only, RemoveTag{9}, ratio_only, every};
  // append_display_tag stores parts in pools shared by the movie. display_tag_of reads a stored
  // record back through those pools, so the mixed order checks that each record finds its own
  // entries.
  Movie movie;
  SpriteDefinition sprite;
  for (const DisplayTag& tag : tags) append_display_tag(movie, sprite, tag);
  ASSERT_EQ(sprite.tags.size(), tags.size());
  for (size_t k = 0; k < tags.size(); ++k) {
    // Index k is printed so the failing record can be found.
    EXPECT_EQ(display_tag_of(movie, sprite.tags[k]), tags[k]) << k;
  }
}

// Sprites that name the same children share one stored name; a different name stays apart.
TEST(PlaceRecord, NamesRepeatedAcrossTimelinesAreStoredOnce) {
  auto named_place = [](uint16_t depth, const char* name) {
    test::PlaceObject2 place;
    place.depth = depth;
    place.character_id = 1;
    place.name = name;
    return test::place_object2(place);
  };
  // Sprite 3 ends at End after one frame, sprite 4 has two frames, and the main timeline places
  // "part" again. That makes three uses of "part" and two of "wing".
  const Parsed p = parse(concat({
      test::define_sprite(3, {named_place(1, "part"), named_place(2, "wing"), end_tag()}),
      test::define_sprite(4, {named_place(1, "wing"), show_frame(), named_place(1, "part")}),
      named_place(5, "part"),
  }));
  ASSERT_TRUE(p.ok()) << p.error();
  // Two distinct names give two stored entries, however many placements use them.
  EXPECT_EQ(p.movie.place_names.size(), 2u);
  auto names_of = [&](const SpriteDefinition& sprite) {
    std::vector<std::string> names;
    for (size_t f = 0; f < sprite.frames.size(); ++f) {
      for (const DisplayTag& tag : test::display_tags(p.movie, sprite, f)) {
        // "(none)" makes a lost name show up as a mismatch rather than an exception.
        names.push_back(std::get<PlaceTag>(tag).name.value_or("(none)"));
      }
    }
    return names;
  };
  EXPECT_EQ(names_of(*sprite_of(p.movie, 3)), (std::vector<std::string>{"part", "wing"}));
  EXPECT_EQ(names_of(*sprite_of(p.movie, 4)), (std::vector<std::string>{"wing", "part"}));
  EXPECT_EQ(names_of(p.timeline()), (std::vector<std::string>{"part"}));
}

TEST(StartSound, WithoutFlagsTakesTheDefaults) {
  // Sound id 7 with a zero flags byte: no in or out point, no loops field, no envelope.
  const Parsed p = parse(tag(15, {0x07, 0x00, 0x00}));
  ASSERT_TRUE(p.ok()) << p.error();
  const SoundStart s = test::sound_starts(p.timeline(), 0).at(0);
  EXPECT_EQ(s.sound_id, 7);
  EXPECT_EQ(s.info, SoundInfo{});
  // loops defaults to 1, not 0, when the field is absent.
  EXPECT_EQ(s.info.loops, 1);
  EXPECT_FALSE(s.info.in_point || s.info.out_point);
  EXPECT_TRUE(s.info.envelope.empty());
}

TEST(StartSound, EveryFlaggedPartIsRead) {
  // Bits 7 and 6 are set as well and ignored.
  const Bytes body = BitWriter{}
                         .u16(3)
                         .u8(0xFF)
                         .u32(100)
                         .u32(90000)
                         .u16(4)
                         .u8(2)
                         .u32(0)
                         .u16(32768)
                         .u16(0)
                         .u32(44100)
                         .u16(16384)
                         .u16(65535)
                         .finish();
  const Parsed p = parse(tag(15, body));
  ASSERT_TRUE(p.ok()) << p.error();
  SoundInfo expected;
  expected.sync_stop = true;
  expected.sync_no_multiple = true;
  expected.in_point = 100;
  expected.out_point = 90000;
  expected.loops = 4;
  // Levels are divided by 32768, so 32768 gives 1.0, 16384 gives 0.5 and 65535 gives just under
  // 2.0.
  expected.envelope = {{0, 1.0f, 0.0f}, {44100, 0.5f, 65535.0f / 32768.0f}};
  EXPECT_EQ(test::sound_starts(p.timeline(), 0).at(0), (SoundStart{3, expected}));
}

// Setting one sync flag must not set the other.
TEST(StartSound, SyncFlagsAreSeparateBits) {
  test::StartSound start;
  start.sync_stop = true;
  const Parsed stop = parse(test::start_sound(start));
  start.sync_stop = false;
  start.sync_no_multiple = true;
  const Parsed no_multiple = parse(test::start_sound(start));
  ASSERT_TRUE(stop.ok() && no_multiple.ok());
  const SoundInfo a = test::sound_starts(stop.timeline(), 0).at(0).info;
  const SoundInfo b = test::sound_starts(no_multiple.timeline(), 0).at(0).info;
  EXPECT_TRUE(a.sync_stop);
  EXPECT_FALSE(a.sync_no_multiple);
  EXPECT_FALSE(b.sync_stop);
  EXPECT_TRUE(b.sync_no_multiple);
}

TEST(MovieTags, BackgroundIsWhiteUntilSet) {
  // An empty stream leaves the background opaque white.
  EXPECT_EQ(parse({}).movie.background, (Rgba{1, 1, 1, 1}));
  const Parsed p = parse(test::set_background_color(255, 0, 51));
  ASSERT_TRUE(p.ok()) << p.error();
  // Channels are divided by 255, so 51 gives 0.2; alpha stays 1.
  EXPECT_EQ(p.movie.background, (Rgba{1.0f, 0.0f, 0.2f, 1.0f}));
  // SetBackgroundColor adds no frame entry, so with no ShowFrame and nothing left over there are
  // no frames.
  EXPECT_TRUE(p.timeline().frames.empty());
}

TEST(MovieTags, ExportsRegisterAndALaterNameReplaces) {
  // An export tag with no entries is valid and registers nothing.
  const Parsed none = parse(test::export_assets({}));
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.movie.exports.empty());

  const Parsed p = parse(concat(
      {test::export_assets({{3, "jump"}, {4, "land"}}), test::export_assets({{9, "jump"}})}));
  ASSERT_TRUE(p.ok()) << p.error();
  // "jump" is rebound from 3 to 9 by the later tag, and "land" keeps 4.
  EXPECT_EQ(p.movie.exports, (StringMap<uint16_t>{{"jump", 9}, {"land", 4}}));
}

TEST(DefineSprite, BodyWithoutShowFrameHasOneFrame) {
  // The sprite body has no ShowFrame, so its placements form one frame, as trailing tags do on the
  // main timeline.
  const Parsed p =
      parse(concat({test::define_sprite(3, {place_at(1), place_at(2), end_tag()}), show_frame()}));
  ASSERT_TRUE(p.ok()) << p.error();
  const SpriteDefinition* sprite = sprite_of(p.movie, 3);
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->frames.size(), 1u);
  EXPECT_EQ(test::display_tags(p.movie, *sprite, 0).size(), 2u);
  // The definition is not a frame entry of the enclosing timeline.
  ASSERT_EQ(p.timeline().frames.size(), 1u);
  EXPECT_TRUE(test::display_tags(p.movie, p.timeline(), 0).empty());
}

TEST(DefineSprite, EndInsideEndsOnlyTheSpriteAndLabelsStayInside) {
  // The sprite's End stops the sprite body, so place_at(2) after it is never read. The main
  // timeline continues with place_at(7).
  const Parsed p = parse(
      concat({test::define_sprite(
                  3, {show_frame(), test::frame_label("in"), place_at(1), end_tag(), place_at(2)},
                  /*frame_count=*/9),
              place_at(7), show_frame()}));
  ASSERT_TRUE(p.ok()) << p.error();
  const SpriteDefinition* sprite = sprite_of(p.movie, 3);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->frames.size(), 2u);  // the frame count field is not used
  // "in" follows one ShowFrame, so it names the sprite's frame 2 and stays out of the main
  // timeline's labels.
  EXPECT_EQ(sprite->labels, (StringMap<uint16_t>{{"in", 2}}));
  EXPECT_TRUE(p.timeline().labels.empty());
  ASSERT_EQ(p.timeline().frames.size(), 1u);
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(p.movie, p.timeline(), 0).at(0)).depth, 7);
}

TEST(DefineSprite, TagsInsideRegisterInTheMovie) {
  // The background, the exports and the nested sprite sit inside sprite 3 and still land in the
  // shared Movie.
  const Parsed p = parse(test::define_sprite(
      3, {test::set_background_color(0, 255, 0), test::export_assets({{3, "clip"}}),
          test::define_sprite(4, {place_at(1)})}));
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p.movie.background, (Rgba{0, 1, 0, 1}));
  EXPECT_EQ(p.movie.exports.at("clip"), 3);
  EXPECT_NE(sprite_of(p.movie, 3), nullptr);
  EXPECT_NE(sprite_of(p.movie, 4), nullptr);
}

TEST(DefineSprite, ErrorInsideFailsTheWholeLoadUnchanged) {
  const Parsed placement = parse(
      concat({test::define_sprite(3, {show_frame(), tag(26, {0x02, 0x01, 0x00})}), place_at(1)}));
  EXPECT_EQ(placement.error(), "unreadable placement (tag 26)");
  // A sprite whose body failed is not registered.
  EXPECT_EQ(sprite_of(placement.movie, 3), nullptr);

  // A broken header inside the body gives the framing message, not the sprite's.
  const Parsed truncated = parse(test::define_sprite(3, {{0x8A, 0x06, 0x00}}));
  EXPECT_EQ(truncated.error(), "truncated SWF tag");
}

TEST(DefineSprite, LaterCharacterWithTheSameIdReplaces) {
  const Parsed p = parse(concat({test::define_sprite(5, {place_at(1)}),
                                 test::define_sprite(5, {show_frame(), show_frame()})}));
  ASSERT_TRUE(p.ok()) << p.error();
  // Two definitions with id 5 leave one character, and it is the later one with two frames.
  ASSERT_EQ(test::defined_kinds(p.movie).size(), 1u);
  EXPECT_EQ(sprite_of(p.movie, 5)->frames.size(), 2u);
}

// Wraps one placement in `levels` sprites. Ids run from 1 for the innermost to `levels` for the
// outermost, so the outermost tag ends up on the main timeline.
Bytes nested_sprites(unsigned levels) {
  Bytes inner = place_at(1);
  for (unsigned i = 0; i < levels; ++i)
    inner = test::define_sprite(static_cast<uint16_t>(i + 1), {inner});
  return inner;
}

TEST(DefineSprite, NestingIsBoundedAt32Levels) {
  // 32 levels is the deepest accepted.
  const Parsed deepest = parse(nested_sprites(32));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_EQ(test::defined_kinds(deepest.movie).size(), 32u);
  // Sprite 1, the innermost, holds the placement as its single frame.
  EXPECT_EQ(sprite_of(deepest.movie, 1)->frames.size(), 1u);

  // One more level fails with the sprite text.
  EXPECT_EQ(parse(nested_sprites(33)).error(), "unreadable sprite (tag 39)");
  // Far deeper than any stack could take without the bound.
  EXPECT_EQ(parse(nested_sprites(5000)).error(), "unreadable sprite (tag 39)");
}

// n ShowFrame tags end to end; each closes one frame.
Bytes show_frames(size_t n) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) {
    const Bytes t = show_frame();
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

TEST(FrameCount, AtMost65535FramesPerTimeline) {
  // 65535 frames, the most a u16 frame count can hold, is accepted.
  const Parsed most = parse(show_frames(65535));
  ASSERT_TRUE(most.ok()) << most.error();
  EXPECT_EQ(most.timeline().frames.size(), 65535u);

  // The main timeline's frame count is the header's business; a sprite's its DefineSprite's.
  EXPECT_EQ(parse(show_frames(65536)).error(), "unreadable SWF header");
  // A trailing placement or label would open frame 65536, so these fail just as 65536 ShowFrames
  // do.
  EXPECT_EQ(parse(concat({show_frames(65535), place_at(1)})).error(), "unreadable SWF header");
  EXPECT_EQ(parse(concat({show_frames(65535), test::frame_label("x")})).error(),
            "unreadable SWF header");
  // A sprite over the limit fails with the sprite text instead of the header text.
  EXPECT_EQ(parse(test::define_sprite(2, {show_frames(65536)})).error(),
            "unreadable sprite (tag 39)");
  const Parsed sprite = parse(test::define_sprite(2, {show_frames(65535)}));
  ASSERT_TRUE(sprite.ok()) << sprite.error();
  EXPECT_EQ(sprite_of(sprite.movie, 2)->frames.size(), 65535u);
}

}  // namespace
}  // namespace velmora
