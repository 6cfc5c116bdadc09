#pragma once
// SDL's "disk" audio driver for one test: a real output device and audio thread, writing the mix
// to a file in a folder of the test's own. The environment it changes is put back as it was when
// the test ends, so later tests of the same binary do not find the driver pointing into a folder
// that is gone.
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace velmora::test {

struct DiskAudio {
  TempDir dir;
  std::filesystem::path mix;                   // the file the driver writes
  std::optional<std::string> previous_driver;  // absent: the variable was not set
  std::optional<std::string> previous_file;
  DiskAudio();
  ~DiskAudio();
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;
};

}  // namespace velmora::test
