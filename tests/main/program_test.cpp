#include "main/program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "main/swf_select.h"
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
