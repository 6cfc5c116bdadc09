// The tests' disk-audio set-up points SDL's audio at a file of its own while it lives and puts the
// environment back as it found it, set or unset, when it goes.
#include "support/disk_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {
namespace {

constexpr const char* DRIVER = "SDL_AUDIODRIVER";
constexpr const char* FILE_NAME = "SDL_DISKAUDIOFILE";

std::optional<std::string> environment(const char* name) {
  const char* value = getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void put_environment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ASSERT_EQ(setenv(name, value->c_str(), 1), 0);
  } else {
    ASSERT_EQ(unsetenv(name), 0);
  }
}

// Gives the binary's later tests the environment this test found.
struct KeptEnvironment {
  std::optional<std::string> driver = environment(DRIVER);
  std::optional<std::string> file = environment(FILE_NAME);
  ~KeptEnvironment() {
    put_environment(DRIVER, driver);
    put_environment(FILE_NAME, file);
  }
};

TEST(DiskAudioSetUp, PointsTheDriverAtItsFileAndPutsTheEnvironmentBack) {
  const struct {
    const char* name;
    std::optional<std::string> driver, file;
  } cases[] = {
      {"both unset", std::nullopt, std::nullopt},
      {"both set", "pulseaudio", "/somewhere/else.raw"},
      {"only the driver set", "disk", std::nullopt},
      {"only the file set", std::nullopt, "/somewhere/else.raw"},
  };
  const KeptEnvironment kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_environment(DRIVER, c.driver);
    put_environment(FILE_NAME, c.file);
    std::filesystem::path folder;
    {
      const test::DiskAudio disk;
      folder = disk.dir.path;
      EXPECT_EQ(environment(DRIVER), "disk");
      EXPECT_EQ(environment(FILE_NAME), disk.mix.string());
      EXPECT_EQ(disk.mix.parent_path(), folder);
      EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(environment(DRIVER), c.driver);
    EXPECT_EQ(environment(FILE_NAME), c.file);
  }
}

}  // namespace
}  // namespace velmora
