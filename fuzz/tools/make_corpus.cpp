// Writes the seed corpus of every harness from the test writers: small movies of the SWF
// builder, each reaching a different part of the loader, and definition bodies, sound data,
// settings files and field texts for the others, and the loader regressions rebuilt with the
// builder. Usage: make_fuzz_corpus <fuzz folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "support/definition_writer.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"

namespace velmora::test {
namespace {

// Sets every optional PlaceObject2 field (matrix, colour transform, ratio, name and clip depth),
// so one tag carries each optional part.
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

// Sets the sync flag, the in and out points, a loop count and a two-point envelope, so the sound
// start carries each optional part.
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
  // Four-bit counts of the bits used for fill and line style indices are 1 each, which is why the
  // style indices below are written as single bits.
  w.ub(4, 1).ub(4, 1);
  w.ub(1, 0).ub(1, 0).ub(1, 1).ub(1, 1).ub(1, 0).ub(1, 1).ub(5, 10).sb(10, 0).sb(10, 0);
  w.ub(1, 1).ub(1, 1);
  // A curve edge whose 4-bit size 8 means 8 + 2 = 10 bits per delta. Control delta (200,0) and
  // anchor delta (200,200) take the pen from (0,0) to (400,200).
  w.ub(1, 1).ub(1, 0).ub(4, 8).sb(10, 200).sb(10, 0).sb(10, 200).sb(10, 200);
  // A general line of (-400,0) to (0,200), then a vertical line of -200 back to (0,0), closing the
  // outline at the move point.
  w.ub(1, 1).ub(1, 1).ub(4, 8).ub(1, 1).sb(10, -400).sb(10, 0);
  w.ub(1, 1).ub(1, 1).ub(4, 8).ub(1, 0).ub(1, 1).sb(10, -200);
  w.ub(1, 0).ub(5, 0);
  return tag(2, w.finish());
}

// DefineText with one record of three glyphs in font 5.
Bytes small_text(uint16_t id) {
  BitWriter w;
  w.u16(id).rect(0, 2000, 0, 400).matrix(std::nullopt, std::nullopt, 0, 0);
  // Glyph index and advance widths of 4 and 8 bits, which the ub(4) and sb(8) glyph entries below
  // must match.
  w.u8(4).u8(8);
  w.u8(0x8F).u16(5).rgb(0, 0, 255).i16(20).i16(300).u16(240).u8(3);
  w.ub(4, 0).sb(8, 100).ub(4, 1).sb(8, 90).ub(4, 2).sb(8, 80);
  // Glyph entries are bit-packed, so the record is padded to a byte before the zero that ends the
  // record list.
  w.align();
  w.u8(0);
  return tag(11, w.finish());
}

// One corpus file: name is its file name inside the target's folder, file its bytes.
struct Seed {
  const char* name;
  Bytes file;
};

std::vector<Seed> movie_seeds() {
  // Shared by the plain and the cws seeds, so both carry the same background colour and frame
  // label tags.
  const Bytes header_tags = concat({set_background_color(10, 20, 30), frame_label("intro")});
  // empty_fws has no tags at all, sprite 12 holds only a placement with no frame or end tag,
  // long_tags has no end tag, and sprite 11 is defined inside sprite 10.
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

// Prepends the leading byte that the adpcm, bitmap and shape seeds carry ahead of their bodies.
Bytes with_prefix(uint8_t first, const Bytes& rest) {
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// ADPCM data: the 2-bit code size in the first byte's top bits, the rest as given.
Bytes adpcm_data(unsigned code_size_field, uint32_t seed, size_t bytes) {
  Bytes data = xorshift_bytes(seed, bytes);
  // Keeps the low six bits random and sets the top two, which decode_adpcm reads as code size =
  // field + 2; field must be 0..3 and bytes at least 1.
  data[0] = static_cast<uint8_t>((data[0] & 0x3F) | (code_size_field << 6));
  return data;
}

std::vector<Seed> adpcm_seeds() {
  // stereo_2bit_packet has 2 + (44 + 16380) / 8 = 2055 bytes. After the size field and one packet,
  // 14 bits remain, too few for another header, so exactly one packet decodes.
  // mono_5bit_two_packets has 5124 + 4 = 5128 bytes: two packets leave 28 bits, enough for a third
  // header and one code. one_byte's 0x80 selects 4-bit codes but leaves only six bits, so it
  // yields no sample.
  return {
      {"mono_4bit_tone", with_prefix(0, read_audio_fixture("adpcm_tone.bin"))},
      {"stereo_2bit_packet", with_prefix(1, adpcm_data(0, 7, 2 + (44 + 2 * 4095 * 2) / 8))},
      {"mono_5bit_two_packets", with_prefix(0, adpcm_data(3, 8, 2 * (22 + 4095 * 5) / 8 + 4))},
      {"stereo_3bit_cut", with_prefix(1, adpcm_data(1, 9, 300))},
      {"one_byte", {0, 0x80}},
  };
}

std::vector<Seed> nellymoser_seeds() {
  // random_with_tail has 64 * 2 + 20 = 148 bytes, 20 past a multiple of 64.
  return {
      {"exact", read_audio_fixture("nelly_exact.bin")},
      {"flat", read_audio_fixture("nelly_flat.bin")},
      {"tone", read_audio_fixture("nelly_tone.bin")},
      {"random_with_tail", xorshift_bytes(5, 64 * 2 + 20)},
  };
}

std::vector<Seed> decode_sound_seeds() {
  Bytes mp3 = {0, 0};  // the seek-samples field
  const Bytes tone = read_audio_fixture("mp3_tone.mp3");
  mp3.insert(mp3.end(), tone.begin(), tone.end());
  // short_header_count passes 3 where every other seed passes 100 or more, against 50 bytes of
  // data.
  return {
      {"pcm8_mono", define_sound_body(1, 0, 1, false, false, 200, xorshift_bytes(1, 200))},
      {"pcm16_stereo", define_sound_body(1, 3, 3, true, true, 100, xorshift_bytes(2, 400))},
      {"adpcm_tone",
       define_sound_body(1, 1, 2, true, false, 4096, read_audio_fixture("adpcm_tone.bin"))},
      {"adpcm_stereo", define_sound_body(1, 1, 3, true, true, 4096, adpcm_data(2, 3, 900))},
      {"mp3_tone", define_sound_body(1, 2, 2, true, false, 11025, mp3)},
      {"nellymoser_tone",
       define_sound_body(1, 6, 1, true, false, 5000, read_audio_fixture("nelly_tone.bin"))},
      {"nellymoser_8k", define_sound_body(1, 5, 0, true, false, 256, xorshift_bytes(4, 64))},
      {"short_header_count", define_sound_body(1, 0, 0, false, false, 3, xorshift_bytes(6, 50))},
  };
}

// Row-major, with channels interleaved: width * height * channels bytes. Each value wraps mod 256;
// for example, x = 7, y = 7, c = 2 gives 140 + 49 + 100 = 289, stored as 33.
Bytes gradient_pixels(int width, int height, int channels) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c)
        pixels.push_back(static_cast<uint8_t>(x * 20 + y * 7 + c * 50));
    }
  }
  return pixels;
}

std::vector<Seed> bitmap_seeds() {
  // The alpha plane is 8x8 with one channel, the same size as the RGB image it goes with.
  const Bytes rgb = encode_jpeg(JpegKind::Rgb, 8, 8, gradient_pixels(8, 8, 3), 80);
  const Bytes alpha = zlib_compress(gradient_pixels(8, 8, 1));
  const Bytes stray = concat({{0xFF, 0xD9, 0xFF, 0xD8}, rgb});
  // Prefix 0 comes before each DefineBitsJPEG3 body and 1 before each DefineBitsLossless2 body;
  // only the rgb and stray seeds carry an alpha plane, and the rest pass an empty one.
  return {
      {"jpeg_rgb_alpha", with_prefix(0, define_bits_jpeg3_body(1, rgb, alpha))},
      {"jpeg_progressive",
       with_prefix(0,
                   define_bits_jpeg3_body(
                       1, encode_jpeg(JpegKind::Progressive, 8, 4, gradient_pixels(8, 4, 3)), {}))},
      {"jpeg_grey",
       with_prefix(0, define_bits_jpeg3_body(
                          1, encode_jpeg(JpegKind::Grey, 4, 4, gradient_pixels(4, 4, 1)), {}))},
      {"jpeg_cmyk",
       with_prefix(0, define_bits_jpeg3_body(
                          1, encode_jpeg(JpegKind::Cmyk, 4, 4, gradient_pixels(4, 4, 4)), {}))},
      {"jpeg_stray_marker", with_prefix(0, define_bits_jpeg3_body(1, stray, alpha))},
      {"lossless_argb",
       with_prefix(1, define_bits_lossless2_body(1, 5, 4, 2, 0, gradient_pixels(4, 2, 4)))},
      {"lossless_palette",
       with_prefix(1, define_bits_lossless2_body(
                          1, 3, 3, 2, 1,
                          concat({{255, 0, 0, 255, 0, 0, 255, 128}, {0, 1, 1, 0, 1, 0, 0, 0}})))},
  };
}

std::vector<Seed> settings_json_seeds() {
  // Inputs cover nested objects, doubled byte-order marks, string escapes, negative zero,
  // exponents that overflow and underflow, a repeated key, null, text after the object, an empty
  // object and an array value.
  return {
      {"game_file",
       text_bytes(
           "{\n  \"assets\": {\n    \"checked\": \"1234:1700000000\",\n    \"path\": \"\"\n  "
           "},\n  \"settings\": {\n    \"displaysetting\": \"window\",\n    "
           "\"soundsetting\": 100.0\n  }\n}\n")},
      {"bom_and_escapes",
       text_bytes(
           "\xEF\xBB\xBF\xEF\xBB\xBF{\"s\":{\"q\":\"a\\\"b\\\\c\\u0009\\u00e9\\n\",\"n\":-0.0,"
           "\"big\":1e400,\"tiny\":1e-400,\"x\":1.5E+3}}")},
      {"skipped_values",
       text_bytes("{\"a\":1,\"a\":{\"x\":2,\"w\":true,\"o\":{\"deep\":{\"k\":null}}},\"b\":\"s\"}"
                  " trailing")},
      {"empty", text_bytes("{ }")},
      {"array_is_an_error", text_bytes("{\"a\":{\"k\":[1,2]}}")},
  };
}

// Flags (html 1, word wrap 2, align << 2, right-align 16), width / 4, margins, leading, height.
Bytes field(uint8_t flags, uint8_t width, std::string_view text) {
  // Six header bytes precede the text; the last four are the same in every seed.
  Bytes out = {flags, width, 4, 6, 2, 12};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<Seed> edit_text_seeds() {
  // Flags 3 are html plus word wrap, and 16 | 4 is right-align with an align value of 1 shifted by
  // 2. plain_right_aligned mixes valid UTF-8 with a lone 0xFF byte.
  return {
      {"html_paragraphs",
       field(3, 40,
             "<p align=\"center\"><font color=\"#FF8000\">Best</font> record</p>"
             "<p align=\"right\">a &amp; b &lt;c&gt; &quot;d&quot;&nbsp;e</p><br>x")},
      {"html_unterminated", field(1, 30, "<p align=\"left\">tail <font color=\"#12")},
      {"plain_wrapped",
       field(2, 20, "a few words that wrap\rover\nseveral lines averyveryverylongword")},
      {"plain_right_aligned", field(16 | 4, 50, "12.34 \xC3\xA9\xE2\x98\xBA \xFF bad utf-8")},
      {"narrow_field", field(2, 1, "no room at all for these")},
  };
}

std::vector<Seed> shape_seeds() {
  BitWriter curves;
  curves.u16(1).rect(-400, 400, -400, 400);
  // A solid fill, a two-stop gradient fill and one line style, so fill indices 1 and 2 and line
  // index 1 below are all defined.
  write_style_arrays(curves, 3,
                     {SolidFillSpec{{255, 0, 0, 128}},
                      GradientFillSpec{0x12,
                                       {{{0x8000, 0x8000}}, std::nullopt, 0, 0},
                                       0,
                                       0,
                                       {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 0}}}}},
                     {LineSpec{40, {0, 0, 255, 255}}});
  // A curve from (-300,-300) to (300,-300), a line to (300,300), a curve to (-300,300) and a line
  // back to the start. Then a triangle from (0,0) through (100,0) and (100,100) back to (0,0).
  // Both subpaths close.
  ShapeRecordWriter(curves, 3, 2, 1)
      .change({.move_to = std::pair{-300, -300}, .fill0 = 1, .fill1 = 2, .line = 1})
      .curve(300, -100, 300, 100)
      .line(0, 600)
      .curve(-300, 100, -300, -100)
      .line(0, -600)
      .change({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 1, .line = 0})
      .line(100, 0)
      .line(0, 100)
      .line(-100, -100)
      .end();

  BitWriter edges;
  // Open start path: (0,0) to (200,0), a curve to (220,20), then a line to (0,120).
  ShapeRecordWriter(edges, 1, 1, 1)
      .change({.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1})
      .line(200, 0)
      .curve(0, 20, 20, 0)
      .line(-220, 100)
      .end();
  BitWriter end_edges;
  // The same record kinds in the same order as edges, from (10,10) to (410,10), (450,50) and
  // (10,350), so each start edge has an end edge.
  ShapeRecordWriter(end_edges, 1, 1, 1)
      .change({.move_to = std::pair{10, 10}, .fill0 = 1, .line = 1})
      .line(400, 0)
      .curve(0, 40, 40, 0)
      .line(-440, 300)
      .end();
  MorphShapeFields morph;
  morph.fills = {MorphFillFields{}};
  morph.fills[0].start_color = {255, 0, 0, 255};
  morph.fills[0].end_color = {0, 0, 255, 60};
  morph.lines = {MorphLineFields{20, 80, {0, 0, 0, 255}, {255, 255, 255, 0}}};
  morph.start_edges = edges.finish();
  morph.end_edges = end_edges.finish();
  // Leading bytes 0 to 3 go with the shape1, shape2, shape3 and morph seeds, in that order.
  return {
      {"shape1_rect", with_prefix(0, solid_rect_shape_body(1, 1, 400, 200, {10, 20, 30, 255}))},
      {"shape2_rect", with_prefix(1, solid_rect_shape_body(1, 2, 20, 4000, {200, 20, 30, 255}))},
      {"shape3_curves_gradient_stroke", with_prefix(2, curves.finish())},
      {"morph_fill_and_line", with_prefix(3, define_morph_shape_body(1, morph))},
  };
}

// The two inputs the loader fuzzer found, rebuilt with the builder: a button whose records show
// the button itself, placed once and then again and again at one depth. Before the creation
// bounds they froze every timeline and took seconds a frame.
std::vector<Seed> load_movie_regressions() {
  ButtonRecordFields self;
  self.character_id = 1;
  // Both records show character 1, the button's own id; the copy sits at depth 2.
  ButtonRecordFields self_above = self;
  self_above.depth = 2;
  const Bytes button = tag(34, define_button2_body(1, {self, self_above}));
  PlaceObject2 place;
  place.character_id = 1;
  const Bytes placed = place_object2(place);
  std::vector<Bytes> again = {button};
  // again holds the button, two frames of eight copies of the same placement, and an end tag: 1 +
  // 2 * 9 + 1 = 20 tags.
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < 8; ++i) again.push_back(placed);
    again.push_back(show_frame());
  }
  again.push_back(end_tag());
  return {
      {"self_showing_button",
       movie(20, 20, {button, placed, show_frame(), remove_object2(1), show_frame(), end_tag()})},
      {"self_showing_button_placed_again", movie(20, 20, again)},
  };
}

// Each key becomes a folder name under corpus in main.
std::map<std::string, std::vector<Seed>> all_seeds() {
  return {
      {"load_movie", movie_seeds()},      {"adpcm", adpcm_seeds()},
      {"nellymoser", nellymoser_seeds()}, {"decode_sound", decode_sound_seeds()},
      {"bitmap", bitmap_seeds()},         {"settings_json", settings_json_seeds()},
      {"edit_text", edit_text_seeds()},   {"shape", shape_seeds()},
  };
}

}  // namespace
}  // namespace velmora::test

namespace {

bool write_seeds(const std::filesystem::path& dir, const std::vector<velmora::test::Seed>& seeds) {
  std::filesystem::create_directories(dir);
  for (const auto& seed : seeds) {
    // An empty seed stops the run rather than leaving an empty file in the corpus.
    if (seed.file.empty()) {
      std::fprintf(stderr, "seed %s in %s is empty (a fixture missing?)\n", seed.name, dir.c_str());
      return false;
    }
    std::ofstream out(dir / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.file.data()),
              static_cast<std::streamsize>(seed.file.size()));
    // Catches a failed open as well as a failed write, since either leaves the stream failed.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus <fuzz folder>\n");
    return 2;
  }
  // The regression seeds go under regressions/<target>, apart from the corpus folders.
  auto folders = velmora::test::all_seeds();
  std::map<std::string, std::vector<velmora::test::Seed>> regressions = {
      {"load_movie", velmora::test::load_movie_regressions()}};
  // The first failing folder ends the run with 1, and folders already written stay on disk; a
  // wrong argument count returns 2.
  for (const auto& [target, seeds] : folders) {
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "corpus" / target;
    if (!write_seeds(dir, seeds)) return 1;
  }
  for (const auto& [target, seeds] : regressions) {
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "regressions" / target;
    if (!write_seeds(dir, seeds)) return 1;
  }
  return 0;
}
