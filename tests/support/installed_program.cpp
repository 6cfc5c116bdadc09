/*
 * Copies the built executable into a temporary folder with an empty portable.txt, runs it through
 * the shell capturing standard error, and writes settings that accept a movie by its stamp.
 */
#include "support/installed_program.h"

#include <sys/wait.h>

#include <cstdlib>

#include "main/swf_select.h"

namespace velmora::test {

namespace fs = std::filesystem;

InstalledProgram::InstalledProgram() {
  fs::copy_file(VELMORA_EXE_PATH, exe);
  write_file(dir.path / "portable.txt", "");
}

RunResult InstalledProgram::run() const {
  const fs::path err_file = dir.path / "stderr.txt";
  // Closes standard input, drops standard output, unsets both display variables and stops the run
  // after 60 seconds.
  const std::string command = "cd '" + dir.path.string() +
                              "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY ./velmora "
                              "</dev/null >/dev/null 2>'" +
                              err_file.string() + "'";
  const int status = std::system(command.c_str());
  RunResult r;
  // A signal or a failed system call leaves exit_code at -1.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.err = read_text(err_file);
  fs::remove(err_file);
  return r;
}

void InstalledProgram::accept_by_stamp(const fs::path& swf) const {
  write_file(settings, "{\"assets\": {\"checked\": \"" + swf_stamp(swf) + "\"}}");
}

}  // namespace velmora::test
