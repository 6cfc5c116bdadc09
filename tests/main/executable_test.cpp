// The built program itself, copied into a folder of its own with a portable marker and run
// without a display: the message box cannot appear, so standard error must tell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "main/swf_select.h"
#include "support/swf_builder.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::read_text;
using test::TempDir;
using test::write_file;

struct RunResult {
  int exit_code = -1;
  std::string err;
};

struct Installed {
  TempDir dir;
  fs::path exe = dir.path / "velmora";
  fs::path settings = dir.path / "saves" / "flash_save.json";

  Installed() {
    fs::copy_file(VELMORA_EXE_PATH, exe);
    write_file(dir.path / "portable.txt", "");
  }

  RunResult run() const {
    const fs::path err_file = dir.path / "stderr.txt";
    const std::string command = "cd '" + dir.path.string() +
                                "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY ./velmora "
                                "</dev/null >/dev/null 2>'" +
                                err_file.string() + "'";
    const int status = std::system(command.c_str());
    RunResult r;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.err = read_text(err_file);
    fs::remove(err_file);
    return r;
  }

  // Makes the file acceptable by its stamp, as a previous accepted start would have.
  void accept_by_stamp(const fs::path& swf) const {
    write_file(settings, "{\"assets\": {\"checked\": \"" + swf_stamp(swf) + "\"}}");
  }
};

std::string hint(const fs::path& settings) {
  return "\n\nIts path can also be set in \"assets\" > \"path\" of " + settings.string() + ".\n";
}

TEST(Executable, WithoutASwfItSaysWhereToPutIt) {
  Installed app;
  const RunResult r = app.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, std::string(NOT_FOUND_TEXT) + hint(app.settings));
  EXPECT_FALSE(fs::exists(app.settings));
}

TEST(Executable, AWrongSwfNamesTheExpectedChecksum) {
  Installed app;
  write_file(app.dir.path / "other.swf", test::movie(20, 20, {test::end_tag()}));
  const RunResult r = app.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, wrong_version_text(EXPECTED_SWF_CRC32) + hint(app.settings));
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\(CRC32 [0-9A-F]{8}\)\.)"))) << r.err;
}

TEST(Executable, AnEmptyCompressedBodyIsUnreadable) {
  Installed app;
  const fs::path swf = app.dir.path / "game.swf";
  write_file(swf, Bytes{'C', 'W', 'S', 10, 8, 0, 0, 0});
  app.accept_by_stamp(swf);
  const RunResult r = app.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "unreadable SWF (zlib)\n");
  // The write-back completed the settings before the container failed.
  EXPECT_EQ(read_text(app.settings), "{\n  \"assets\": {\n    \"checked\": \"" + swf_stamp(swf) +
                                         "\",\n    \"path\": \"\"\n  }\n}\n");
}

TEST(Executable, AGoodHeaderEndsQuietly) {
  Installed app;
  const fs::path swf = app.dir.path / "game.swf";
  write_file(swf,
             test::cws(test::concat({test::header_body(640 * 20, 480 * 20), test::end_tag()})));
  app.accept_by_stamp(swf);
  const RunResult r = app.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace velmora
