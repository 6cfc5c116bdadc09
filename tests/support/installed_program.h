#pragma once
// The built program copied into a folder of its own with a portable marker, so its settings
// live in saves/ there, and run without a display: the message box cannot appear, so standard
// error tells what it would have said.
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace velmora::test {

struct RunResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string err;
};

struct InstalledProgram {
  TempDir dir;
  std::filesystem::path exe = dir.path / "velmora";
  std::filesystem::path settings = dir.path / "saves" / "flash_save.json";

  InstalledProgram();
  RunResult run() const;
  // Makes the file acceptable by its stamp, as a previous accepted start would have.
  void accept_by_stamp(const std::filesystem::path& swf) const;
};

}  // namespace velmora::test
