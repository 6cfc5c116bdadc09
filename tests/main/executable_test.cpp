// The built program itself, copied into a folder of its own with a portable marker and run
// without a display: the message box cannot appear, so standard error must tell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "main/swf_select.h"
#include "support/swf_builder.h"
#include "support/installed_program.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::read_text;
using test::TempDir;
using test::write_file;

using Installed = test::InstalledProgram;
using test::RunResult;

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

TEST(Executable, AGoodHeaderGoesOnToTheWindow) {
  Installed app;
  const fs::path swf = app.dir.path / "game.swf";
  write_file(swf,
             test::cws(test::concat({test::header_body(640 * 20, 480 * 20), test::end_tag()})));
  app.accept_by_stamp(swf);
  const RunResult r = app.run();
  // No message box: without a display only the window's reason reaches standard error.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.ends_with("VELMORA!!: no display to open the window on\n")) << r.err;
}

}  // namespace
}  // namespace velmora
