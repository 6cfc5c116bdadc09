// Loading a large synthetic movie: zlib's inflate of the compressed tag data against the tag
// walk of the inflated bytes, and the heap the resulting Movie holds against the tag bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <variant>

#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "swf/movie.h"

namespace velmora {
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

enum Mix : int64_t {
  WHOLE_MOVIE = 0,     // about 20 MB: shapes, texts, sprites and a main timeline
  TIMELINES_ONLY = 1,  // the sprites alone: the walker's own tags, few definition bytes
};

Bytes make_tag_data(Mix mix) {
  Bytes out;
  auto append = [&out](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  append(test::set_background_color(0, 0, 0));
  uint16_t id = 2;
  if (mix == WHOLE_MOVIE) {
    for (unsigned i = 0; i < 8000; ++i) append(shape_tag(id++, 300, i));
    for (unsigned i = 0; i < 6000; ++i) append(text_tag(id++, 60));
  }
  for (unsigned i = 0; i < 1500; ++i) append(sprite_tag(id++, 40, 6));
  for (unsigned f = 0; f < 100; ++f) {
    test::PlaceObject2 place;
    place.depth = 1;
    place.character_id = static_cast<uint16_t>(2 + f);
    append(test::place_object2(place));
    append(test::show_frame());
  }
  append(test::end_tag());
  return out;
}

const Bytes& tag_data(int64_t mix) {
  static const Bytes data[2] = {make_tag_data(WHOLE_MOVIE), make_tag_data(TIMELINES_ONLY)};
  return data[mix];
}

const Bytes& compressed(int64_t mix) {
  static const Bytes packed[2] = {test::zlib_compress(tag_data(0)),
                                  test::zlib_compress(tag_data(1))};
  return packed[mix];
}

void BM_InflateTags(benchmark::State& state) {
  const Bytes& data = tag_data(state.range(0));
  const Bytes& packed = compressed(state.range(0));
  Bytes out(data.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["tag_MB"] = static_cast<double>(data.size()) / 1e6;
  state.counters["compressed_MB"] = static_cast<double>(packed.size()) / 1e6;
}

void BM_ParseTags(benchmark::State& state) {
  const Bytes& data = tag_data(state.range(0));
  int64_t held_bytes = 0;
  int64_t mapped_bytes = 0;
  for (auto _ : state) {
    {
      Movie movie;
      auto result = parse_tags(movie, data);
      if (!std::holds_alternative<SpriteDefinition>(result)) {
        state.SkipWithError(std::get<LoadError>(result).message.c_str());
        break;
      }
      movie.main_timeline = std::move(std::get<SpriteDefinition>(result));
      held_bytes = static_cast<int64_t>(movie_bytes(movie));
      mapped_bytes = static_cast<int64_t>(movie.arena->bytes_mapped());
      benchmark::DoNotOptimize(movie.dictionary.size());
      state.PauseTiming();  // the Movie's release is not part of the load
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["tag_MB"] = static_cast<double>(data.size()) / 1e6;
  state.counters["movie_MB"] = static_cast<double>(held_bytes) / 1e6;
  state.counters["arena_mapped_MB"] = static_cast<double>(mapped_bytes) / 1e6;
  state.counters["movie_per_tag_byte"] =
      static_cast<double>(held_bytes) / static_cast<double>(data.size());
}

BENCHMARK(BM_InflateTags)->Arg(WHOLE_MOVIE)->Arg(TIMELINES_ONLY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTags)->Arg(WHOLE_MOVIE)->Arg(TIMELINES_ONLY)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
