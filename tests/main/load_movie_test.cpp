// The loading path after acceptance: container, header and tag walk into the shared Movie.
#include "main/load_movie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "main/swf_container.h"
#include "support/installed_program.h"
#include "support/movie_fixture.h"
#include "support/play_briefly.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using Loaded = std::variant<std::shared_ptr<const Movie>, LoadError>;

// What start-up does with the accepted file's bytes.
Loaded load_file(const Bytes& file) {
  return load_movie_file(file);
}

std::string error_of(const Loaded& loaded) {
  auto* e = std::get_if<LoadError>(&loaded);
  return e ? e->message : std::string("(no error)");
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes place_at(uint16_t depth) {
  test::PlaceObject2 place;
  place.depth = depth;
  place.character_id = 1;
  return test::place_object2(place);
}

TEST(LoadMovie, HeaderValuesAndTheMainTimelineFillTheMovie) {
  const Loaded loaded = load_file(test::movie(
      320, 240, {place_at(1), test::show_frame(), place_at(2), test::show_frame(), test::end_tag()},
      0x0C80));
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Movie>>(loaded)) << error_of(loaded);
  const Movie& movie = *std::get<std::shared_ptr<const Movie>>(loaded);
  EXPECT_EQ(movie.stage_width, 320.0f);
  EXPECT_EQ(movie.stage_height, 240.0f);
  EXPECT_EQ(movie.frame_rate, 12.5f);
  EXPECT_EQ(movie.background, (Rgba{1, 1, 1, 1}));
  ASSERT_EQ(movie.main_timeline.frames.size(), 2u);
  EXPECT_EQ(std::get<PlaceTag>(test::display_tags(movie, movie.main_timeline, 1).at(0)).depth, 2);
}

TEST(LoadMovie, ATagErrorIsTheWholeResult) {
  EXPECT_EQ(error_of(load_file(test::movie(20, 20, {place_at(1), test::tag(26, {0x02})}))),
            "unreadable placement (tag 26)");
  EXPECT_EQ(error_of(load_file(test::movie(20, 20, {test::tag(2, {0x01})}))),
            "unreadable definition (tag 2)");
}

// A CWS file of `body` with the length field set to `length` and the stream changed by `damage`.
Bytes cws_with(const Bytes& body, uint32_t length, void (*damage)(Bytes& stream)) {
  Bytes stream = test::zlib_compress(body);
  damage(stream);
  return test::with_length_field(test::concat({{'C', 'W', 'S', 10, 0, 0, 0, 0}, stream}), length);
}

// The body is inflated into the size the length field states. A field that understates the
// body, down to nothing, or overstates it, up to the largest, still gives the whole movie; a
// broken stream is the zlib error whatever the field says, even where the break lies past the
// stated size.
TEST(LoadMovie, ALengthFieldThatLiesStillLoadsAndABrokenStreamStillFails) {
  // An action tag of varied bytes the walk passes over, so that the body is larger than what
  // the first reading of a stream holds, then a shape placed in one frame.
  Bytes skipped(300'000);
  for (size_t i = 0; i < skipped.size(); ++i) skipped[i] = static_cast<uint8_t>((i * 7919) >> 7);
  const Bytes body =
      test::concat({test::header_body(320 * 20, 240 * 20), test::tag(12, skipped),
                    test::tag(32, test::solid_rect_shape_body(1, 3, 200, 100, {1, 2, 3, 255})),
                    place_at(1), test::show_frame(), test::end_tag()});
  const auto size = static_cast<uint32_t>(body.size() + 8);
  using Damage = void (*)(Bytes&);
  const struct {
    const char* name;
    Damage damage;
    bool loads;
  } streams[] = {
      {"whole", [](Bytes&) {}, true},
      {"with bytes after its end",
       [](Bytes& s) {
         s.insert(s.end(), {1, 2, 3, 4, 5});
       },
       true},
      {"checksum broken", [](Bytes& s) { s.back() ^= 1; }, false},
      {"cut short", [](Bytes& s) { s.resize(s.size() - 10); }, false},
      {"a byte broken in the middle", [](Bytes& s) { s[s.size() / 2] ^= 0x5A; }, false},
  };
  for (const uint32_t length :
       {size, size - 1, size - 100'000, 9u, 8u, 0u, size + 1, size + 1'000'000, 0xFFFF'FFFFu}) {
    for (const auto& stream : streams) {
      SCOPED_TRACE(std::string(stream.name) + ", length field " + std::to_string(length));
      const Loaded loaded = load_file(cws_with(body, length, stream.damage));
      if (!stream.loads) {
        EXPECT_EQ(error_of(loaded), "unreadable SWF (zlib)");
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Movie>>(loaded)) << error_of(loaded);
      const Movie& movie = *std::get<std::shared_ptr<const Movie>>(loaded);
      EXPECT_EQ(movie.stage_width, 320.0f);
      ASSERT_EQ(movie.main_timeline.frames.size(), 1u);
      ASSERT_NE(find_character<Shape>(movie, 1), nullptr);
      EXPECT_EQ(find_character<Shape>(movie, 1)->bounds.xmax, 10.0f);
    }
  }
}

// Every input the fuzzer ever crashed on, and the seeds it starts from, replayed in the
// ordinary test build (the sanitizer build turns a relapse into a failure).
TEST(LoadMovie, FuzzRegressionsAndSeedsLoadWithoutFault) {
  const fs::path fuzz_dir = fs::path(VELMORA_TEST_DATA_DIR) / ".." / ".." / "fuzz";
  size_t seeds = 0;
  for (const auto& entry : fs::directory_iterator(fuzz_dir / "corpus" / "load_movie")) {
    const Loaded loaded = load_file(read_bytes(entry.path()));
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const Movie>>(loaded))
        << entry.path() << ": " << error_of(loaded);
    if (auto* movie = std::get_if<std::shared_ptr<const Movie>>(&loaded))
      test::play_briefly(*movie);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u) << "no seed corpus under " << fuzz_dir;
  const std::regex named_error(
      R"(not a SWF file|truncated SWF|unreadable SWF \(zlib\)|unreadable SWF header|)"
      R"(truncated SWF tag|unreadable (background|sound start|placement|removal|sprite|label|)"
      R"(exports|definition) \(tag [0-9]+\))");
  for (const auto& entry : fs::directory_iterator(fuzz_dir / "regressions" / "load_movie")) {
    const Loaded loaded = load_file(read_bytes(entry.path()));
    if (auto* error = std::get_if<LoadError>(&loaded)) {
      EXPECT_TRUE(std::regex_match(error->message, named_error))
          << entry.path() << ": " << error->message;
    } else {
      test::play_briefly(std::get<std::shared_ptr<const Movie>>(loaded));
    }
  }
}

// A movie written by another program: JPEG frames and stream tags are skipped, its one shape
// is read.
TEST(LoadMovie, FfmpegWrittenSwfLoads) {
  test::TempDir dir;
  const fs::path swf = dir.path / "out.swf";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=12 -frames:v 3 "
      "-c:v mjpeg -f swf '" +
      swf.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Loaded loaded = load_file(read_bytes(swf));
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Movie>>(loaded)) << error_of(loaded);
  const Movie& movie = *std::get<std::shared_ptr<const Movie>>(loaded);
  EXPECT_EQ(movie.stage_width, 64.0f);
  EXPECT_EQ(movie.stage_height, 48.0f);
  EXPECT_EQ(movie.frame_rate, 12.0f);
  EXPECT_EQ(movie.main_timeline.frames.size(), 3u);
  ASSERT_EQ(test::defined_kinds(movie).size(), 1u);
  EXPECT_EQ(test::defined_kinds(movie)[0], CharacterKind::Shape);
}

test::RunResult run_installed_with(const Bytes& swf_file) {
  const test::InstalledProgram program;
  const fs::path swf = program.dir.path / "game.swf";
  test::write_file(swf, swf_file);
  program.accept_by_stamp(swf);
  return program.run();
}

TEST(LoadMovie, ExecutableShowsTheMalformedTagsText) {
  const test::RunResult r = run_installed_with(test::cws(test::concat(
      {test::header_body(640 * 20, 480 * 20), place_at(1), test::show_frame(),
       test::define_sprite(4, {test::show_frame(), test::tag(15, {0x01})}), test::end_tag()})));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "unreadable sound start (tag 15)\n");
}

TEST(LoadMovie, ExecutableLoadsAWellFormedMovieAndGoesOnToTheWindow) {
  const test::RunResult r = run_installed_with(test::movie(
      640, 480,
      {test::set_background_color(0, 0, 0), test::define_sprite(4, {place_at(1), test::end_tag()}),
       test::export_assets({{4, "clip"}}), place_at(1), test::show_frame(), test::end_tag()}));
  // No message box: the loaded movie goes on to the window, which cannot open without a
  // display and says so on standard error alone.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.ends_with("VELMORA!!: no display to open the window on\n")) << r.err;
}

}  // namespace
}  // namespace velmora
