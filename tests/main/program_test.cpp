#include "main/program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "main/load_movie.h"
#include "main/swf_container.h"
#include "main/swf_select.h"
#include "support/address_space.h"
#include "support/definition_writer.h"
#include "support/swf_builder.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;
using test::write_file;

uint32_t crc_of(const Bytes& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct PortableFolder {
  TempDir dir;
  fs::path exe() const { return dir.path / "exe"; }
  fs::path settings() const { return exe() / "saves" / "flash_save.json"; }
  PortableFolder() { write_file(exe() / "portable.txt", ""); }
  StartInputs inputs(uint32_t crc) const { return {exe(), dir.path / "docs", crc}; }
};

TEST(LoadAcceptedSwf, AcceptsOpensAndReadsTheHeader) {
  PortableFolder folder;
  const Bytes swf = test::cws(test::concat(
      {test::header_body(550 * 20, 400 * 20, 0x1E00), test::show_frame(), test::end_tag()}));
  write_file(folder.exe() / "game.swf", swf);

  auto result = load_accepted_swf(folder.inputs(crc_of(swf)));
  ASSERT_TRUE(std::holds_alternative<LoadedSwf>(result)) << std::get<std::string>(result);
  const auto& loaded = std::get<LoadedSwf>(result);
  EXPECT_EQ(loaded.header.width, 550.0f);
  EXPECT_EQ(loaded.header.height, 400.0f);
  EXPECT_EQ(loaded.header.frame_rate, 30.0f);
  // The tag stream: ShowFrame then End, right after the frame count.
  const Bytes tags(loaded.body.begin() + static_cast<long>(loaded.header.tag_offset),
                   loaded.body.end());
  EXPECT_EQ(tags, test::concat({test::show_frame(), test::end_tag()}));
  EXPECT_EQ(loaded.settings.path, folder.settings());
  EXPECT_EQ(get_setting_string(loaded.settings, "assets", "checked"),
            swf_stamp(folder.exe() / "game.swf"));
  EXPECT_EQ(get_setting_string(load_settings(folder.settings()), "assets", "checked"),
            swf_stamp(folder.exe() / "game.swf"));
}

TEST(LoadAcceptedSwf, ContainerAndHeaderErrorsComeWithoutTheHint) {
  struct Case {
    Bytes file;
    std::string message;
  };
  const Case cases[] = {
      {{'C', 'W', 'S', 10, 8, 0, 0, 0}, "unreadable SWF (zlib)"},
      {{'F', 'W', 'S', 10, 8, 0, 0, 0}, "unreadable SWF header"},
      {{'Z', 'W', 'S', 13, 8, 0, 0, 0, 0, 0}, "not a SWF file"},
  };
  for (const auto& c : cases) {
    PortableFolder folder;
    write_file(folder.exe() / "game.swf", c.file);
    const auto result = load_accepted_swf(folder.inputs(crc_of(c.file)));
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.message);
    // The stamp was written before the container failed.
    EXPECT_EQ(get_setting_string(load_settings(folder.settings()), "assets", "checked"),
              swf_stamp(folder.exe() / "game.swf"));
  }
}

// A CWS file of `zeros` zero bytes with `length` in its length field, deflated a slice at a time
// so that the body is never held whole.
Bytes cws_of_zeros(size_t zeros, uint32_t length) {
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  const Bytes slice(size_t{1} << 20, 0);
  Bytes file = test::BitWriter{}.u8('C').u8('W').u8('S').u8(10).u32(length).finish();
  uint8_t buffer[1 << 16];
  for (size_t left = zeros;;) {
    const size_t now = std::min(left, slice.size());
    left -= now;
    z.next_in = const_cast<uint8_t*>(slice.data());
    z.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      file.insert(file.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return file;
}

// A length field of GiBs is only a hint: where that much cannot be reserved the body still loads
// through storage that grows with the stream, and a body too large for the memory there is ends
// start-up with its message instead of aborting the process.
TEST(LoadAcceptedSwf, UnderAnAddressSpaceLimitLoadsWhatFitsAndNamesWhatDoesNot) {
  if (test::SANITIZED) GTEST_SKIP() << "the sanitizers need their address space";
  constexpr uint64_t HEADROOM = uint64_t{64} << 20;
  // A stream of 4 MiB could inflate to more than 4 GiB, so the stated size is what is reserved.
  const Bytes body =
      test::concat({test::header_body(550 * 20, 400 * 20), test::incompressible(size_t{4} << 20)});
  const Bytes packed = test::cws(body);
  const Bytes packed_zeros = cws_of_zeros(size_t{2} * HEADROOM, 0);  // twice what the child can map
  struct Case {
    const char* name;
    Bytes file;
    std::string outcome;
  };
  const Case cases[] = {
      {"4 GiB stated", test::with_length_field(packed, 0xFFFF'FFFF), "loaded"},
      {"3 GiB stated", test::with_length_field(packed, 0xC000'0000), "loaded"},
      {"2 GiB stated", test::with_length_field(packed, 0x8000'0000), "loaded"},
      {"too large, 4 GiB stated", test::with_length_field(packed_zeros, 0xFFFF'FFFF),
       "not enough memory to open the SWF"},
      {"too large, understated", test::with_length_field(packed_zeros, 9),
       "not enough memory to open the SWF"},
  };
  for (const auto& c : cases) {
    PortableFolder folder;
    write_file(folder.exe() / "game.swf", c.file);
    const StartInputs inputs = folder.inputs(crc_of(c.file));
    const std::string outcome = test::in_child_with_headroom(HEADROOM, [&]() -> std::string {
      auto result = load_accepted_swf(inputs);
      if (auto* message = std::get_if<std::string>(&result)) return *message;
      const SwfBody& loaded = std::get<LoadedSwf>(result).body;
      return std::equal(loaded.begin(), loaded.end(), body.begin(), body.end())
                 ? "loaded"
                 : "loaded another body";
    });
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

// What a definition asks for can be more than the machine has too: a bitmap of 8192 x 4096
// pixels is 128 MiB once decoded, from a stream of a few hundred KiB. Its load ends with the
// same message, and a bitmap that fits still loads.
TEST(LoadMovieFile, ADefinitionTooLargeForTheMemoryEndsTheLoadWithItsMessage) {
  if (test::SANITIZED) GTEST_SKIP() << "the sanitizers need their address space";
  constexpr uint64_t HEADROOM = uint64_t{64} << 20;
  const auto bitmap_movie = [](uint16_t width, uint16_t height) {
    const Bytes pixels(size_t{width} * height * 4, 0);
    return test::cws(test::concat(
        {test::header_body(550 * 20, 400 * 20),
         test::tag(36, test::define_bits_lossless2_body(1, 5, width, height, 0, pixels)),
         test::end_tag()}));
  };
  const struct {
    const char* name;
    Bytes file;
    std::string outcome;
  } cases[] = {
      {"128 MiB of pixels", bitmap_movie(8192, 4096), NO_MEMORY_ERROR},
      {"4 MiB of pixels", bitmap_movie(1024, 1024), "loaded"},
  };
  for (const auto& c : cases) {
    const std::string outcome = test::in_child_with_headroom(HEADROOM, [&]() -> std::string {
      auto result = load_movie_file(c.file);
      if (auto* error = std::get_if<LoadError>(&result)) return error->message;
      const Movie& movie = *std::get<std::shared_ptr<const Movie>>(result);
      return find_character<Bitmap>(movie, 1) ? "loaded" : "no bitmap";
    });
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

TEST(LoadAcceptedSwf, WithoutAnySaveFolderNothingIsWritten) {
  TempDir dir;
  const Bytes swf = test::movie(10, 10, {test::end_tag()});
  write_file(dir.path / "game.swf", swf);
  auto result = load_accepted_swf({dir.path, std::nullopt, crc_of(swf)});
  ASSERT_TRUE(std::holds_alternative<LoadedSwf>(result));
  EXPECT_FALSE(std::get<LoadedSwf>(result).settings.path);
  EXPECT_FALSE(fs::exists(dir.path / "saves"));

  result = load_accepted_swf({dir.path, std::nullopt, crc_of(swf) ^ 1});
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result),
            wrong_version_text(crc_of(swf) ^ 1) +
                "\n\nIts path can also be set in \"assets\" > \"path\" of .");
}

}  // namespace
}  // namespace velmora
