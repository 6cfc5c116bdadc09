#include "support/movie_data.h"

#include <stdexcept>

#include "support/tag_writer.h"

namespace velmora::bench {
namespace {

using test::BitWriter;
using test::Bytes;
using test::tag;

// DefineShape3 with one solid fill, one line style and one path of curves and lines.
Bytes shape_tag(uint16_t id, unsigned edges, unsigned seed) {
  BitWriter w;
  w.u16(id).rect(-2000, 2000, -2000, 2000);
  w.u8(1).u8(0x00).rgba(static_cast<uint8_t>(seed), 40, 200, 255);  // fill styles
  w.u8(1).u16(20).rgba(0, 0, 0, 255);                               // line styles
  w.ub(4, 1).ub(4, 1);
  // Style change: move to, fill style 1, line style 1.
  w.ub(1, 0).ub(1, 0).ub(1, 1).ub(1, 1).ub(1, 0).ub(1, 1);
  w.ub(5, 12).sb(12, -1500).sb(12, -1500);
  w.ub(1, 1).ub(1, 1);
  for (unsigned i = 0; i < edges; ++i) {
    const int32_t d = static_cast<int32_t>((seed * 7 + i * 13) % 400) - 200;
    if (i % 3 == 2) {
      w.ub(1, 1).ub(1, 1).ub(4, 10 - 2).ub(1, 1).sb(10, d).sb(10, -d / 2);  // general line
    } else {
      w.ub(1, 1).ub(1, 0).ub(4, 10 - 2).sb(10, d).sb(10, 150).sb(10, -d).sb(10, -150);  // curve
    }
  }
  w.ub(1, 0).ub(5, 0);  // end of shape
  return tag(32, w.finish());
}

// DefineText2 with one record of glyphs in font 1.
Bytes text_tag(uint16_t id, unsigned glyphs) {
  BitWriter w;
  w.u16(id).rect(0, 4000, 0, 400).matrix(std::nullopt, std::nullopt, 0, 0);
  w.u8(8).u8(10);
  w.u8(0x8F).u16(1).rgba(10, 20, 30, 255).i16(0).i16(300).u16(240);
  w.u8(static_cast<uint8_t>(glyphs));
  for (unsigned g = 0; g < glyphs; ++g) w.ub(8, g % 200).sb(10, 120);
  w.align();
  w.u8(0);
  return tag(33, w.finish());
}

// A sprite of frames that each move a few children.
Bytes sprite_tag(uint16_t id, unsigned frames, unsigned places) {
  std::vector<Bytes> tags;
  tags.push_back(test::frame_label("start"));
  for (unsigned f = 0; f < frames; ++f) {
    for (unsigned p = 0; p < places; ++p) {
      test::PlaceObject2 place;
      place.depth = static_cast<uint16_t>(p + 1);
      place.move = f > 0;
      if (f == 0) place.character_id = static_cast<uint16_t>(1 + p);
      place.matrix = BitWriter{}
                         .matrix({{65536 + static_cast<int32_t>(f * 97), 65536}}, std::nullopt,
                                 static_cast<int32_t>(f * 20), static_cast<int32_t>(p * 40))
                         .finish();
      if (p == 0) place.name = "part";
      tags.push_back(test::place_object2(place));
    }
    tags.push_back(test::show_frame());
  }
  tags.push_back(test::end_tag());
  return test::define_sprite(id, tags, static_cast<uint16_t>(frames));
}

constexpr unsigned SHAPES = 8000;  // each count once per scale
constexpr unsigned TEXTS = 6000;
constexpr unsigned SPRITES = 1500;
constexpr unsigned MAIN_FRAMES = 100;
constexpr uint32_t FIRST_ID = 2;
static_assert(FIRST_ID + (SHAPES + TEXTS + SPRITES) * MAX_MOVIE_SCALE - 1 <= 0xFFFF,
              "every character id of the largest scale fits in 16 bits");

}  // namespace

Bytes make_tag_data(Mix mix, unsigned scale) {
  if (scale == 0 || scale > MAX_MOVIE_SCALE) throw std::invalid_argument("movie scale");
  Bytes out;
  auto append = [&out](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  append(test::set_background_color(0, 0, 0));
  uint16_t id = FIRST_ID;
  if (mix == WHOLE_MOVIE) {
    // The seeds repeat from one scale's worth to the next, as the 1x movie is repeated.
    for (unsigned i = 0; i < SHAPES * scale; ++i) append(shape_tag(id++, 300, i % SHAPES));
    for (unsigned i = 0; i < TEXTS * scale; ++i) append(text_tag(id++, 60));
  }
  for (unsigned i = 0; i < SPRITES * scale; ++i) append(sprite_tag(id++, 40, 6));
  for (unsigned f = 0; f < MAIN_FRAMES; ++f) {
    test::PlaceObject2 place;
    place.depth = 1;
    place.character_id = static_cast<uint16_t>(FIRST_ID + f);
    append(test::place_object2(place));
    append(test::show_frame());
  }
  append(test::end_tag());
  return out;
}

Bytes make_compressed_swf(const Bytes& tags) {
  Bytes body = test::header_body(800 * 20, 600 * 20, 0x1800, MAIN_FRAMES);
  body.insert(body.end(), tags.begin(), tags.end());
  return test::cws(body, 10);
}

}  // namespace velmora::bench
