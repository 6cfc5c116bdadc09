// Writes the seed corpus of fuzz_load_movie: small movies of the test SWF builder, each one
// reaching a different part of the loader. Usage: make_fuzz_corpus <fuzz folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/swf_builder.h"
#include "support/tag_writer.h"

namespace velmora::test {
namespace {

Bytes full_place() {
  PlaceObject2 place;
  place.depth = 1;
  place.move = false;
  place.character_id = 2;
  place.matrix = BitWriter{}.matrix({{0x18000, 0x8000}}, {{0x100, -0x100}}, 200, -40).finish();
  place.color_transform = BitWriter{}.cxform({{256, 128, 64, 256}}, {{10, -10, 0, 0}}).finish();
  place.ratio = 3;
  place.name = "clip";
  place.clip_depth = 4;
  return place_object2(place);
}

Bytes full_sound_start() {
  StartSound start;
  start.sound_id = 3;
  start.sync_no_multiple = true;
  start.in_point = 10;
  start.out_point = 4000;
  start.loops = 2;
  start.envelope = std::vector<EnvelopeLevel>{{0, 32768, 0}, {2000, 0, 32768}};
  return test::start_sound(start);
}

// DefineShape with one fill and one line style, a move, a curve and two lines.
Bytes small_shape(uint16_t id) {
  BitWriter w;
  w.u16(id).rect(0, 400, 0, 400);
  w.u8(1).u8(0x00).rgb(255, 0, 0);
  w.u8(1).u16(20).rgb(0, 0, 0);
  w.ub(4, 1).ub(4, 1);
  w.ub(1, 0).ub(1, 0).ub(1, 1).ub(1, 1).ub(1, 0).ub(1, 1).ub(5, 10).sb(10, 0).sb(10, 0);
  w.ub(1, 1).ub(1, 1);
  w.ub(1, 1).ub(1, 0).ub(4, 8).sb(10, 200).sb(10, 0).sb(10, 200).sb(10, 200);
  w.ub(1, 1).ub(1, 1).ub(4, 8).ub(1, 1).sb(10, -400).sb(10, 0);
  w.ub(1, 1).ub(1, 1).ub(4, 8).ub(1, 0).ub(1, 1).sb(10, -200);
  w.ub(1, 0).ub(5, 0);
  return tag(2, w.finish());
}

// DefineText with one record of three glyphs in font 5.
Bytes small_text(uint16_t id) {
  BitWriter w;
  w.u16(id).rect(0, 2000, 0, 400).matrix(std::nullopt, std::nullopt, 0, 0);
  w.u8(4).u8(8);
  w.u8(0x8F).u16(5).rgb(0, 0, 255).i16(20).i16(300).u16(240).u8(3);
  w.ub(4, 0).sb(8, 100).ub(4, 1).sb(8, 90).ub(4, 2).sb(8, 80);
  w.align();
  w.u8(0);
  return tag(11, w.finish());
}

struct Seed {
  const char* name;
  Bytes file;
};

std::vector<Seed> seeds() {
  const Bytes header_tags = concat({set_background_color(10, 20, 30), frame_label("intro")});
  return {
      {"empty_fws", movie(64, 48, {})},
      {"one_frame", movie(64, 48, {show_frame(), end_tag()})},
      {"timeline_tags",
       movie(320, 240,
             {header_tags, full_place(), full_sound_start(), show_frame(), remove_object2(1),
              export_assets({{2, "hero"}, {3, "jump"}}), show_frame(), end_tag()})},
      {"timeline_tags_cws",
       cws(concat({header_body(6400, 4800), header_tags, full_place(), show_frame(),
                   remove_object2(1), full_sound_start(), end_tag()}))},
      {"sprites",
       movie(100, 100,
             {define_sprite(10, {frame_label("a"), full_place(), show_frame(),
                                 define_sprite(11, {remove_object2(1), show_frame(), end_tag()}),
                                 show_frame(), end_tag()}),
              define_sprite(12, {full_place()}), show_frame(), end_tag()})},
      {"definitions", movie(200, 200,
                            {small_shape(2), small_text(3), tag(12, {0x07, 0x00}), full_place(),
                             show_frame(), end_tag()})},
      {"long_tags", movie(50, 50,
                          {tag(43, BitWriter{}.string("long").finish(), true),
                           tag(28, BitWriter{}.u16(1).finish(), true), show_frame()})},
  };
}

}  // namespace
}  // namespace velmora::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus <fuzz folder>\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "corpus" / "load_movie";
  std::filesystem::create_directories(dir);
  for (const auto& seed : velmora::test::seeds()) {
    std::ofstream out(dir / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.file.data()),
              static_cast<std::streamsize>(seed.file.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
      return 1;
    }
  }
  return 0;
}
