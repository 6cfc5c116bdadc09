// The Movie's arena and its paged dictionary: where a parsed movie's memory lives, how much of
// it there is, that parsing allocates nothing per record, and how ids find their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/allocation_counter.h"
#include "support/definition_writer.h"
#include "support/movie_fixture.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "swf/arena.h"
#include "swf/movie.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;
using test::concat;
using test::tag;

constexpr uint16_t FONT_ID = 1;
constexpr uint16_t MORPH_ID = 2;
constexpr uint16_t EDIT_ID = 3;
constexpr uint16_t BUTTON_ID = 4;
constexpr uint16_t SOUND_ID = 5;
constexpr uint16_t BITMAP_ID = 6;
constexpr uint16_t SPRITE_ID = 7;
constexpr uint16_t FIRST_SHAPE_ID = 100;
constexpr uint16_t FIRST_MORPH_ID = 2000;

// DefineShape3: a gradient and a solid fill, a line, curves and lines, then a second style
// group, so that every container of a shape is filled.
Bytes shape_tag(uint16_t id, unsigned edges) {
  BitWriter w;
  w.u16(id).rect(-2000, 2000, -2000, 2000);
  test::GradientFillSpec gradient;
  gradient.records = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
  test::write_style_arrays(w, 3, {gradient, test::SolidFillSpec{{10, 20, 30, 255}}},
                           {test::LineSpec{40, {0, 0, 0, 255}}});
  test::ShapeRecordWriter records(w, 3, 2, 1);
  records.change({.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1});
  for (unsigned i = 0; i < edges; ++i) {
    if (i % 2 == 0) {
      records.curve(100, 50, 100, -50);
    } else {
      records.line(0, 80 + static_cast<int32_t>(i));
    }
  }
  records.change({
      .move_to = std::pair{10, 10},
      .new_styles = test::NewStylesSpec{{test::SolidFillSpec{{1, 2, 3, 255}}}, {}, 1, 0},
  });
  records.change({.fill1 = 1});
  records.line(300, 0).line(0, 300).line(-300, 0).line(0, -300);
  records.end();
  return tag(32, w.finish());
}

Bytes text_tag(uint16_t id, unsigned glyphs) {
  test::TextRecordFields first;
  first.font = std::pair<uint16_t, uint16_t>{FONT_ID, 240};
  first.color = std::array<uint8_t, 4>{10, 20, 30, 255};
  first.x = 0;
  first.y = 300;
  test::TextRecordFields second;
  second.y = 600;
  for (unsigned g = 0; g < glyphs; ++g) {
    first.glyphs.emplace_back(g % 2, 120);
    second.glyphs.emplace_back(1 - g % 2, 100);
  }
  return tag(33, test::define_text_body(id, 2, {0, 4000, 0, 800}, 4, 10, {first, second}));
}

// A sprite of `frames` frames, each moving a named child, starting the sound with an envelope
// and carrying a label. Names and labels are long enough to leave the strings' own buffer.
Bytes sprite_tag(unsigned frames) {
  std::vector<Bytes> tags;
  for (unsigned f = 0; f < frames; ++f) {
    test::PlaceObject2 place;
    place.depth = 1;
    place.move = f > 0;
    if (f == 0) place.character_id = FIRST_SHAPE_ID;
    place.matrix =
        BitWriter{}.matrix(std::nullopt, std::nullopt, static_cast<int32_t>(f), 0).finish();
    place.color_transform =
        BitWriter{}.cxform(std::array<int32_t, 4>{256, 128, 64, 256}, std::nullopt).finish();
    place.name = "a_child_with_a_long_name_" + std::to_string(f % 3);
    tags.push_back(test::place_object2(place));
    test::StartSound start;
    start.sound_id = SOUND_ID;
    start.envelope = std::vector<test::EnvelopeLevel>{{0, 32768, 0}, {44100, 0, 32768}};
    tags.push_back(test::start_sound(start));
    tags.push_back(test::frame_label("a_label_long_enough_for_the_heap_" + std::to_string(f)));
    tags.push_back(test::show_frame());
  }
  tags.push_back(test::end_tag());
  return test::define_sprite(SPRITE_ID, tags, static_cast<uint16_t>(frames));
}

// One glyph: a filled square, as a font's shape records.
Bytes glyph_shape() {
  BitWriter w;
  test::ShapeRecordWriter(w, 1, 1, 0)
      .change({.move_to = std::pair{0, 0}, .fill1 = 1})
      .line(1000, 0)
      .line(0, 1000)
      .line(-1000, 0)
      .line(0, -1000)
      .end();
  return w.finish();
}

Bytes morph_edges(int32_t size) {
  BitWriter w;
  test::ShapeRecordWriter(w, 1, 1, 0)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1})
      .line(size, 0)
      .line(0, size)
      .line(-size, -size)
      .end();
  return w.finish();
}

// One of every other kind, a font of `count` glyphs (at least two), then `count` shapes,
// texts and morph shapes and a sprite of `count` frames.
Bytes content_movie(unsigned count) {
  std::vector<Bytes> tags;
  test::FontFields font;
  font.layout = test::FontFields::Layout{800, 200, 0, {}};
  for (unsigned g = 0; g < std::max(count, 2u); ++g) {
    font.glyph_shapes.push_back(glyph_shape());
    font.codes.push_back(static_cast<uint16_t>(65 + g));
    font.layout->advances.push_back(static_cast<int16_t>(g % 2 == 0 ? 500 : 600));
  }
  tags.push_back(tag(75, test::define_font3_body(FONT_ID, font)));
  test::MorphShapeFields morph;
  test::MorphFillFields morph_fill;
  morph_fill.type = 0x10;
  morph_fill.records = {{{0, {255, 0, 0, 255}}, {0, {0, 255, 0, 255}}},
                        {{255, {0, 0, 255, 255}}, {255, {255, 255, 255, 255}}}};
  morph.fills = {morph_fill};
  morph.lines = {test::MorphLineFields{}};
  morph.start_edges = morph_edges(200);
  morph.end_edges = morph_edges(400);
  tags.push_back(tag(46, test::define_morph_shape_body(MORPH_ID, morph)));
  for (unsigned i = 0; i < count; ++i) {
    tags.push_back(
        tag(46, test::define_morph_shape_body(static_cast<uint16_t>(FIRST_MORPH_ID + i), morph)));
  }
  test::EditTextFields edit;
  edit.font_id = FONT_ID;
  edit.variable_name = "a_variable_name_of_some_length";
  edit.initial_text = "an initial text longer than fifteen";
  tags.push_back(tag(37, test::define_edit_text_body(EDIT_ID, edit)));
  test::ButtonRecordFields record;
  record.flags = 0x0F;
  record.character_id = FIRST_SHAPE_ID;
  tags.push_back(tag(34, test::define_button2_body(BUTTON_ID, {record})));
  tags.push_back(tag(14, test::define_sound_body(SOUND_ID, 3, 3, true, false, 4, Bytes(8, 1))));
  tags.push_back(tag(36, test::define_bits_lossless2_body(BITMAP_ID, 5, 2, 2, 0, Bytes(16, 9))));
  tags.push_back(test::export_assets({{SOUND_ID, "an_export_name_of_some_length"}}));
  for (unsigned i = 0; i < count; ++i) {
    tags.push_back(shape_tag(static_cast<uint16_t>(FIRST_SHAPE_ID + 2 * i), 12));
    tags.push_back(text_tag(static_cast<uint16_t>(FIRST_SHAPE_ID + 2 * i + 1), 8));
  }
  tags.push_back(sprite_tag(count));
  test::PlaceObject2 place;
  place.character_id = SPRITE_ID;
  tags.push_back(test::place_object2(place));
  tags.push_back(test::show_frame());
  tags.push_back(test::end_tag());
  return concat(tags);
}

void parse_into(Movie& movie, const Bytes& bytes) {
  auto result = parse_tags(movie, bytes);
  ASSERT_TRUE(std::holds_alternative<SpriteDefinition>(result))
      << std::get<LoadError>(result).message;
  movie.main_timeline = std::move(std::get<SpriteDefinition>(result));
}

template <typename Container>
std::pmr::memory_resource* resource(const Container& container) {
  return container.get_allocator().resource();
}

// Every container of every kind, by name, with the resource it allocates from.
std::vector<std::pair<const char*, std::pmr::memory_resource*>> containers(const Movie& movie) {
  const Shape& shape = *find_character<Shape>(movie, FIRST_SHAPE_ID);
  const PathGroup& group = shape.groups.at(0);
  const auto& gradient = std::get<GradientFill>(group.fills.at(0).style);
  const MorphShape& morph = *find_character<MorphShape>(movie, MORPH_ID);
  const auto& morph_gradient = std::get<GradientFill>(morph.fill_styles.at(0).start);
  const StaticText& text = *find_character<StaticText>(movie, FIRST_SHAPE_ID + 1);
  const Font& font = *find_character<Font>(movie, FONT_ID);
  const EditText& edit = *find_character<EditText>(movie, EDIT_ID);
  const Sprite& sprite = *find_character<Sprite>(movie, SPRITE_ID);
  return {
      {"main timeline frames", resource(movie.main_timeline.frames)},
      {"dictionary", resource(movie.dictionary.entries)},
      {"shapes", resource(movie.shapes)},
      {"sprites", resource(movie.sprites)},
      {"exports", resource(movie.exports)},
      {"export name", resource(movie.exports.begin()->first)},
      {"shape groups", resource(shape.groups)},
      {"second group points", resource(shape.groups.at(1).edges.twips)},
      {"edge points", resource(group.edges.twips)},
      {"edge points in pixels", resource(group.edges.points)},
      {"curve bits", resource(group.edges.curves)},
      {"edge runs", resource(group.edges.runs)},
      {"path runs", resource(group.path_runs)},
      {"fills", resource(group.fills)},
      {"strokes", resource(group.strokes)},
      {"gradient stops", resource(gradient.stops)},
      {"morph fills", resource(morph.fill_styles)},
      {"morph gradient stops", resource(morph_gradient.stops)},
      {"morph lines", resource(morph.line_styles)},
      {"morph start edges", resource(morph.start_edges)},
      {"morph end edges", resource(morph.end_edges)},
      {"text runs", resource(text.runs)},
      {"text glyphs", resource(text.glyphs)},
      {"font glyphs", resource(font.glyphs)},
      {"glyph outline", resource(font.glyphs.at(0).segments)},
      {"code map", resource(font.code_map)},
      {"variable name", resource(edit.variable_name)},
      {"initial text", resource(edit.initial_text)},
      {"button records", resource(find_character<Button>(movie, BUTTON_ID)->records)},
      {"sound data", resource(find_character<Sound>(movie, SOUND_ID)->data)},
      {"bitmap pixels", resource(find_character<Bitmap>(movie, BITMAP_ID)->rgba)},
      {"sprite frames", resource(sprite.frames)},
      {"sprite tags", resource(sprite.tags)},
      {"place matrices", resource(movie.place_matrices)},
      {"place extras", resource(movie.place_extras)},
      {"place colour transforms", resource(movie.place_color_transforms)},
      {"place names", resource(movie.place_names)},
      {"place name", resource(movie.place_names.at(0))},
      {"sprite labels", resource(sprite.labels)},
      {"sprite label", resource(sprite.labels.begin()->first)},
      {"sprite sounds", resource(sprite.sounds)},
      {"sound envelope", resource(sprite.sounds.at(0).info.envelope)},
  };
}

TEST(MovieArena, EverythingParsedLivesInTheMoviesArena) {
  Movie movie;
  ASSERT_NO_FATAL_FAILURE(parse_into(movie, content_movie(2)));
  for (const auto& [name, memory] : containers(movie)) {
    EXPECT_EQ(memory, movie.arena.get()) << name;
  }
  // Moving the Movie moves the arena with it: every container still allocates from its own.
  const Movie moved(std::move(movie));
  for (const auto& [name, memory] : containers(moved)) {
    EXPECT_EQ(memory, moved.arena.get()) << name;
  }
  EXPECT_EQ(find_character<Sprite>(moved, SPRITE_ID)->frames.size(), 2u);
}

TEST(MovieArena, CountsWhatIsParsedAndReleasesItWithTheMovie) {
  const uint64_t mapped_before = arena_bytes_mapped();
  uint64_t empty = 0;
  uint64_t small = 0;
  uint64_t large = 0;
  {
    const Movie movie;
    empty = movie_bytes(movie);
    EXPECT_GE(empty, sizeof(Movie));
  }
  {
    Movie movie;
    ASSERT_NO_FATAL_FAILURE(parse_into(movie, content_movie(20)));
    small = movie_bytes(movie) - empty;
  }
  {
    Movie movie;
    ASSERT_NO_FATAL_FAILURE(parse_into(movie, content_movie(200)));
    large = movie_bytes(movie) - empty;
    EXPECT_GT(arena_bytes_mapped(), mapped_before);
    EXPECT_GE(movie.arena->bytes_mapped(), movie.arena->bytes_used());
    // At least the points of every shape are counted.
    uint64_t point_bytes = 0;
    for (const Shape& shape : movie.shapes) {
      for (const PathGroup& group : shape.groups) {
        point_bytes += group.edges.twips.size() * sizeof(TwipPoint16) +
                       group.edges.points.size() * sizeof(Point);
      }
    }
    EXPECT_GT(point_bytes, 0u);
    EXPECT_GE(large, point_bytes);
  }
  EXPECT_GT(small, 0u);
  // Ten times the shapes, texts and frames: about ten times the bytes.
  EXPECT_GT(large, 7 * small);
  EXPECT_LT(large, 13 * small);
  EXPECT_EQ(arena_bytes_mapped(), mapped_before);
}

// Parsing takes its memory from the arena and from scratch kept between definitions: after one
// parse of the larger movie has grown the scratch, the heap is asked the same number of times
// however many records a movie holds.
TEST(MovieArena, ParsingAllocatesNothingPerRecord) {
  const Bytes small = content_movie(20);
  const Bytes large = content_movie(200);
  const auto allocations = [](const Bytes& bytes) {
    Movie movie;
    const uint64_t before = test::allocation_count();
    auto result = parse_tags(movie, bytes);
    const uint64_t counted = test::allocation_count() - before;
    EXPECT_TRUE(std::holds_alternative<SpriteDefinition>(result));
    return counted;
  };
  allocations(large);
  const uint64_t for_small = allocations(small);
  const uint64_t for_large = allocations(large);
  EXPECT_EQ(for_small, for_large);
}

// A movie of one rectangle and one frame, after `skipped` bytes of an action tag the walk
// passes over: as many tag bytes as the movie can be made to need.
Bytes rectangle_movie(size_t skipped) {
  return concat({tag(12, Bytes(skipped, 0), true),
                 tag(32, test::solid_rect_shape_body(1, 3, 200, 200, {1, 2, 3, 255})),
                 test::show_frame(), test::end_tag()});
}

// Whether the allocation that returned p took a huge-page chunk: it mapped a whole ARENA_CHUNK
// (no smaller chunk is that large), and p lies at the chunk's start past its header.
bool took_huge_page_chunk(uint64_t mapped_by_it, const void* p) {
  return mapped_by_it == ARENA_CHUNK && reinterpret_cast<uintptr_t>(p) % ARENA_CHUNK < 64;
}

// A movie of a hundred bytes no longer takes a whole 2 MiB chunk; one whose tags could fill
// one takes it at once, as a huge-page chunk.
TEST(MovieArena, TheTagBytesSizeTheFirstChunk) {
  const struct {
    size_t skipped;
    uint64_t least;
    uint64_t most;
  } cases[] = {
      {0, 1, 64 << 10}, {20 << 10, 20 << 10, 128 << 10}, {3 << 20, ARENA_CHUNK, ARENA_CHUNK}};
  for (const auto& c : cases) {
    Movie movie;
    ASSERT_NO_FATAL_FAILURE(parse_into(movie, rectangle_movie(c.skipped)));
    EXPECT_GE(movie.arena->bytes_mapped(), c.least) << c.skipped;
    EXPECT_LE(movie.arena->bytes_mapped(), c.most) << c.skipped;
  }
}

TEST(MovieArena, ExpectedBytesSizeTheFirstChunkWithinItsBounds) {
  for (const uint64_t expected : {uint64_t{0}, uint64_t{100}, uint64_t{20000}, uint64_t{300000},
                                  uint64_t{600000}, uint64_t{18650000}}) {
    MovieArena arena;
    arena.expect_bytes(expected);
    const size_t first = arena.chunk_size();
    EXPECT_GE(first, ARENA_FIRST_CHUNK) << expected;
    EXPECT_GE(first, std::min<uint64_t>(expected, ARENA_CHUNK)) << expected;
    EXPECT_LE(first, std::max<uint64_t>(ARENA_FIRST_CHUNK, 4 * expected)) << expected;
    EXPECT_LE(first, ARENA_CHUNK) << expected;
    const void* p = arena.allocate(8, 8);
    EXPECT_EQ(arena.bytes_mapped(), first) << expected;
    EXPECT_EQ(took_huge_page_chunk(arena.bytes_mapped(), p), first == ARENA_CHUNK) << expected;
    // Once a chunk is taken, another expectation changes nothing.
    arena.expect_bytes(ARENA_CHUNK);
    EXPECT_EQ(arena.chunk_size(), first) << expected;
  }
}

TEST(MovieArena, ChunksGrowToWholeHugePageChunksAsTheMovieFills) {
  MovieArena arena;
  size_t last_chunk = arena.chunk_size();
  EXPECT_LT(last_chunk, ARENA_CHUNK);
  int chunks = 0;
  const void* first_in_whole_chunk = nullptr;
  uint64_t mapped_by_first_in_whole_chunk = 0;
  while (arena.bytes_used() < 16 * ARENA_CHUNK) {
    const uint64_t mapped = arena.bytes_mapped();
    const void* p = arena.allocate(1000, 8);
    if (arena.chunk_size() != last_chunk) {
      EXPECT_GT(arena.chunk_size(), last_chunk);
      last_chunk = arena.chunk_size();
      ++chunks;
      if (last_chunk == ARENA_CHUNK && !first_in_whole_chunk) {
        first_in_whole_chunk = p;
        mapped_by_first_in_whole_chunk = arena.bytes_mapped() - mapped;
      }
    }
  }
  EXPECT_EQ(arena.chunk_size(), ARENA_CHUNK);
  EXPECT_TRUE(took_huge_page_chunk(mapped_by_first_in_whole_chunk, first_in_whole_chunk));
  // A few growing chunks, not one per 16 KiB, and little taken that is not used.
  EXPECT_LE(chunks, 10);
  EXPECT_LE(arena.bytes_mapped(), arena.bytes_used() + ARENA_CHUNK);
}

TEST(MovieArena, LargeRequestsGetBlocksOfTheirOwnAndTheChunkKeepsItsTail) {
  MovieArena arena;
  ASSERT_LT(arena.chunk_size(), ARENA_CHUNK);
  auto* before = static_cast<char*>(arena.allocate(8, 8));
  for (const size_t bytes : {size_t{5000}, size_t{600} << 10, size_t{3} << 20}) {
    auto* big = static_cast<unsigned char*>(arena.allocate(bytes, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u) << bytes;
    std::fill(big, big + bytes, 0xAB);  // all of it is ours to write
    EXPECT_EQ(big[bytes - 1], 0xAB);
  }
  auto* after = static_cast<char*>(arena.allocate(8, 8));
  EXPECT_EQ(after, before + 8);
  EXPECT_EQ(arena.bytes_used(), 16 + 5000 + (size_t{600} << 10) + (size_t{3} << 20));
  EXPECT_GE(arena.bytes_mapped(), arena.bytes_used());
  // A small request at a large alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.allocate(24, 64)) % 64, 0u);
}

// A chunk is aligned only as malloc aligns, so a request aligned beyond that gets a block of its
// own: every byte of it is the arena's (AddressSanitizer checks the writes), it is aligned as
// asked, and the chunk in use keeps its tail for the small requests that follow.
TEST(MovieArena, OverAlignedRequestsLandInMemoryTheArenaOwns) {
  const struct {
    size_t bytes;
    size_t alignment;
  } cases[] = {{100, 65536},       {24, 64},
               {8, 4096},          {5000, size_t{1} << 20},
               {100, ARENA_CHUNK}, {size_t{3} << 20, size_t{4} << 20}};
  MovieArena arena;
  auto* before = static_cast<char*>(arena.allocate(8, 8));
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(c.alignment));
    const uint64_t mapped = arena.bytes_mapped();
    auto* p = static_cast<unsigned char*>(arena.allocate(c.bytes, c.alignment));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    EXPECT_GE(arena.bytes_mapped() - mapped, c.bytes);
    std::fill(p, p + c.bytes, static_cast<unsigned char>(blocks.size() + 1));
    blocks.emplace_back(p, c.bytes);
  }
  // The chunk's next small request follows the first: none of the above came from it.
  EXPECT_EQ(static_cast<char*>(arena.allocate(8, 8)), before + 8);
  // No request overlaps another: each still holds its own mark.
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto [p, bytes] = blocks[i];
    EXPECT_EQ(std::count(p, p + bytes, static_cast<unsigned char>(i + 1)),
              static_cast<ptrdiff_t>(bytes))
        << i;
  }
}

// A definition marked by a number in a field of its own kind, and that number read back.
Character marked(CharacterKind kind, uint32_t mark) {
  const float f = static_cast<float>(mark);
  switch (kind) {
    case CharacterKind::Shape:
      return Shape{{}, Rect{0, 0, f, f}};
    case CharacterKind::MorphShape: {
      MorphShape morph;
      morph.start_bounds = Rect{0, 0, f, f};
      return morph;
    }
    case CharacterKind::Bitmap:
      return Bitmap{{}, mark, 1};
    case CharacterKind::Font: {
      Font font;
      font.ascent = f;
      return font;
    }
    case CharacterKind::StaticText:
      return StaticText{Rect{0, 0, f, f}, IDENTITY_MATRIX, {}, {}};
    case CharacterKind::EditText: {
      EditText edit;
      edit.height = f;
      return edit;
    }
    case CharacterKind::Button:
      return test::button({test::button_record(static_cast<uint16_t>(mark), 1, 0x1)});
    case CharacterKind::Sound: {
      Sound sound;
      sound.sample_count = mark;
      return sound;
    }
    case CharacterKind::Sprite:
    case CharacterKind::None:
      break;
  }
  return test::empty_sprite(mark);
}

std::optional<uint32_t> mark_of(const Movie& movie, uint16_t id, CharacterKind kind) {
  const auto as_mark = [](float f) { return static_cast<uint32_t>(f); };
  switch (kind) {
    case CharacterKind::Shape:
      if (const auto* c = find_character<Shape>(movie, id)) return as_mark(c->bounds.xmax);
      break;
    case CharacterKind::MorphShape:
      if (const auto* c = find_character<MorphShape>(movie, id)) {
        return as_mark(c->start_bounds.xmax);
      }
      break;
    case CharacterKind::Bitmap:
      if (const auto* c = find_character<Bitmap>(movie, id)) return c->width;
      break;
    case CharacterKind::Font:
      if (const auto* c = find_character<Font>(movie, id)) return as_mark(c->ascent);
      break;
    case CharacterKind::StaticText:
      if (const auto* c = find_character<StaticText>(movie, id)) return as_mark(c->bounds.xmax);
      break;
    case CharacterKind::EditText:
      if (const auto* c = find_character<EditText>(movie, id)) return as_mark(c->height);
      break;
    case CharacterKind::Button:
      if (const auto* c = find_character<Button>(movie, id)) return c->records.at(0).character_id;
      break;
    case CharacterKind::Sound:
      if (const auto* c = find_character<Sound>(movie, id)) return c->sample_count;
      break;
    case CharacterKind::Sprite:
      if (const auto* c = find_character<Sprite>(movie, id)) {
        return static_cast<uint32_t>(c->frames.size());
      }
      break;
    case CharacterKind::None:
      break;
  }
  return std::nullopt;
}

constexpr CharacterKind ALL_KINDS[] = {
    CharacterKind::Shape,  CharacterKind::MorphShape, CharacterKind::Bitmap,
    CharacterKind::Font,   CharacterKind::StaticText, CharacterKind::EditText,
    CharacterKind::Button, CharacterKind::Sound,      CharacterKind::Sprite};

TEST(Dictionary, EachKindIsFoundUnderItsIdAndOnlyAsItsKind) {
  const struct {
    uint16_t id;
    CharacterKind kind;
  } cases[] = {{0, CharacterKind::Sprite},     {1, CharacterKind::Shape},
               {2, CharacterKind::MorphShape}, {300, CharacterKind::Bitmap},
               {4, CharacterKind::Font},       {5, CharacterKind::StaticText},
               {6, CharacterKind::EditText},   {7, CharacterKind::Button},
               {65534, CharacterKind::Sound},  {65535, CharacterKind::Shape}};
  Movie movie;
  for (const auto& c : cases) add_character(movie, c.id, marked(c.kind, c.id % 1000 + 1));
  for (const auto& c : cases) {
    EXPECT_EQ(character_kind(movie, c.id), c.kind) << c.id;
    for (const CharacterKind kind : ALL_KINDS) {
      const std::optional<uint32_t> mark = mark_of(movie, c.id, kind);
      if (kind == c.kind) {
        EXPECT_EQ(mark, c.id % 1000 + 1) << c.id;
      } else {
        EXPECT_EQ(mark, std::nullopt) << c.id << " as kind " << static_cast<int>(kind);
      }
    }
  }
  // The mutable form finds the same definition.
  find_character<Shape>(movie, 65535)->bounds.xmax = 9;
  EXPECT_EQ(find_character<Shape>(std::as_const(movie), 65535)->bounds.xmax, 9.0f);
}

TEST(Dictionary, IdsWithoutADefinitionFindNothing) {
  Movie movie;
  for (const uint16_t id : {0, 1, 65535}) {
    EXPECT_EQ(character_kind(movie, id), CharacterKind::None) << id;
    EXPECT_EQ(find_character<Shape>(movie, id), nullptr) << id;
  }
  add_character(movie, 10, Shape{});
  for (const uint16_t id : {0, 9, 11, 255, 256, 65535}) {
    EXPECT_EQ(character_kind(movie, id), CharacterKind::None) << id;
    EXPECT_EQ(find_character<Shape>(movie, id), nullptr) << id;
    EXPECT_EQ(find_character<Sprite>(movie, id), nullptr) << id;
  }
  EXPECT_EQ(character_kind(movie, 10), CharacterKind::Shape);
}

// Ids in a page of 256 ids where nothing is defined find nothing, next to defined pages.
TEST(Dictionary, IdsOfAPageWithoutDefinitionsFindNothing) {
  Movie movie;
  add_character(movie, 10, marked(CharacterKind::Shape, 1));
  add_character(movie, 65535, marked(CharacterKind::Sprite, 2));
  add_character(movie, 300, marked(CharacterKind::Bitmap, 3));
  for (const uint16_t id : {0, 255, 256, 299, 511, 522, 30000, 30218, 65279, 65280, 65534}) {
    EXPECT_EQ(character_kind(movie, id), CharacterKind::None) << id;
    EXPECT_EQ(find_character<Shape>(movie, id), nullptr) << id;
    EXPECT_EQ(find_character<Sprite>(movie, id), nullptr) << id;
    EXPECT_EQ(find_character<Bitmap>(movie, id), nullptr) << id;
  }
  EXPECT_EQ(mark_of(movie, 10, CharacterKind::Shape), 1u);
  EXPECT_EQ(mark_of(movie, 65535, CharacterKind::Sprite), 2u);
  EXPECT_EQ(mark_of(movie, 300, CharacterKind::Bitmap), 3u);
}

// A movie pays for the ids it defines, not for its highest one: a rectangle under id 65535
// takes what the same rectangle under id 1 takes, and a small movie's first chunk.
TEST(Dictionary, AHighIdCostsWhatALowOneCosts) {
  const auto rectangle = [](uint16_t id) {
    return tag(32, test::solid_rect_shape_body(id, 3, 200, 200, {1, 2, 3, 255}));
  };
  const auto parsed_bytes = [&](std::vector<uint16_t> ids, uint64_t* mapped) {
    std::vector<Bytes> tags;
    for (const uint16_t id : ids) tags.push_back(rectangle(id));
    tags.push_back(test::show_frame());
    tags.push_back(test::end_tag());
    Movie movie;
    parse_into(movie, concat(tags));
    for (const uint16_t id : ids) EXPECT_EQ(character_kind(movie, id), CharacterKind::Shape) << id;
    if (mapped) *mapped = movie.arena->bytes_mapped();
    return movie_bytes(movie);
  };
  uint64_t mapped = 0;
  const uint64_t low = parsed_bytes({1}, nullptr);
  const uint64_t high = parsed_bytes({65535}, &mapped);
  EXPECT_EQ(high, low);
  EXPECT_LE(mapped, uint64_t{64} << 10);
  // Two rectangles in two pages of ids take one page of entries more than two in one page.
  const uint64_t one_page = parsed_bytes({1, 2}, nullptr);
  const uint64_t two_pages = parsed_bytes({0, 65535}, nullptr);
  EXPECT_GT(two_pages, one_page);
  EXPECT_LT(two_pages - one_page, 2 * DICTIONARY_PAGE * sizeof(CharacterRef));
}

TEST(Dictionary, ALaterDefinitionOfAnIdReplacesTheEarlier) {
  Movie movie;
  add_character(movie, 5, marked(CharacterKind::Shape, 1));
  add_character(movie, 6, marked(CharacterKind::Shape, 2));
  add_character(movie, 5, marked(CharacterKind::Shape, 3));
  EXPECT_EQ(mark_of(movie, 5, CharacterKind::Shape), 3u);
  EXPECT_EQ(mark_of(movie, 6, CharacterKind::Shape), 2u);
  // Of another kind: the id now names only the new one.
  add_character(movie, 5, marked(CharacterKind::Sprite, 4));
  EXPECT_EQ(character_kind(movie, 5), CharacterKind::Sprite);
  EXPECT_EQ(mark_of(movie, 5, CharacterKind::Sprite), 4u);
  EXPECT_EQ(mark_of(movie, 5, CharacterKind::Shape), std::nullopt);
  EXPECT_EQ(mark_of(movie, 6, CharacterKind::Shape), 2u);
}

TEST(Dictionary, ALaterDefinitionInTheStreamReplacesTheEarlier) {
  Movie movie;
  ASSERT_NO_FATAL_FAILURE(parse_into(
      movie, concat({tag(32, test::solid_rect_shape_body(9, 3, 200, 200, {1, 2, 3, 255})),
                     tag(32, test::solid_rect_shape_body(9, 3, 400, 100, {1, 2, 3, 255})),
                     test::define_sprite(10, {test::show_frame()}),
                     tag(32, test::solid_rect_shape_body(10, 3, 60, 60, {1, 2, 3, 255}))})));
  ASSERT_NE(find_character<Shape>(movie, 9), nullptr);
  EXPECT_EQ(find_character<Shape>(movie, 9)->bounds.xmax, 20.0f);
  EXPECT_EQ(character_kind(movie, 10), CharacterKind::Shape);
  EXPECT_EQ(find_character<Shape>(movie, 10)->bounds.xmax, 3.0f);
  EXPECT_EQ(find_character<Sprite>(movie, 10), nullptr);
}

}  // namespace
}  // namespace velmora
