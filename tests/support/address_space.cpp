/*
 * Forks a child, caps its address space at what it already maps plus the headroom, runs the step
 * there, and sends the step's string back through a pipe. The parent reads until the pipe closes,
 * then waits for the child and reports a signal or a nonzero exit in place of the text.
 */
#include "support/address_space.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>

namespace velmora::test {

namespace {

// The address space the process has mapped, in bytes.
uint64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmSize is given in kB, so shifting left by 10 gives bytes; 0 is returned if the line is
    // absent.
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
  }
  return 0;
}

}  // namespace

std::string in_child_with_headroom(uint64_t headroom, const std::function<std::string()>& step) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    close(out[0]);
    // The limit is measured in the child after the fork, so it counts the child's own mappings.
    const rlim_t limit = address_space_in_use() + headroom;
    const rlimit rl{limit, limit};
    std::string result = "no limit set";
    // Nothing may leave the child: the test framework above would go on running in it.
    try {
      if (setrlimit(RLIMIT_AS, &rl) == 0) result = step();
    } catch (const std::exception& e) {
      result = std::string("threw ") + e.what();
    } catch (...) {
      result = "threw";
    }
    for (size_t done = 0; done < result.size();) {
      const ssize_t n = write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    // _exit skips the atexit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char buffer[256];
  // Reading to end of file before waitpid keeps a long result from blocking the child on a full
  // pipe.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
  return result;
}

}  // namespace velmora::test
