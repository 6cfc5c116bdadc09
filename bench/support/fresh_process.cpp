/*
 * Starts a new copy of the running executable and gathers the numbers it reports back. run_child
 * builds the child's arguments and environment, and hands the child the write end of a pipe as
 * descriptor 3. It spawns the child, reads the pipe until every writer has closed it, waits for
 * the exit and parses the text into doubles; the child fills that pipe with write_child_report.
 * monotonic_seconds reads one system-wide clock, so the parent's spawn moment and the child's
 * moments can be subtracted from one another. Any failure comes back as error text instead of
 * values.
 */
#include "support/fresh_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

extern char** environ;

namespace velmora::bench {
namespace {

// The descriptor the child finds its report pipe on.
constexpr int REPORT_FD = 3;

// At most this many report bytes are read: a child that writes more is broken.
constexpr size_t MAX_REPORT_BYTES = 1 << 16;

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Reads numbers until strtod converts nothing, which sets end back to p: "1.5 2.25 " gives {1.5,
// 2.25}, the trailing space ends the loop, and empty text gives no values.
std::vector<double> parse_values(const std::string& text) {
  std::vector<double> values;
  const char* p = text.c_str();
  char* end = nullptr;
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    values.push_back(v);
    p = end;
  }
  return values;
}

}  // namespace

double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ChildReport run_child(std::span<const std::string> args, std::span<const std::string> extra_env) {
  ChildReport report;
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    report.error = errno_text("pipe");
    return report;
  }
  // Above the report descriptor, so that the child's dup2 always makes a fresh, inheritable one.
  const int read_end = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  const int write_end = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  close(fds[1]);
  if (read_end < 0 || write_end < 0) {
    report.error = errno_text("fcntl");
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
    return report;
  }

  std::vector<std::string> arg_strings = {"/proc/self/exe"};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings(extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  // The extra settings replace the parent's of the same name.
  const auto overridden = [&extra_env](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& e : extra_env) {
      if (std::string_view(e).substr(0, e.find('=')) == name) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) envp.push_back(*e);
  }
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, dup2 puts the write end on descriptor 3 without close-on-exec, so of the pipe
  // only that descriptor survives the exec.
  posix_spawn_file_actions_adddup2(&actions, write_end, REPORT_FD);
  pid_t pid = 0;
  report.spawned = monotonic_seconds();
  const int spawn_status =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy must be closed here, or the read below would never see end of file after the
  // child exits.
  close(write_end);
  if (spawn_status != 0) {
    close(read_end);
    // posix_spawn returns its error number instead of setting errno.
    errno = spawn_status;
    report.error = errno_text("posix_spawn");
    return report;
  }

  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the cap so a child that writes too much never blocks on a full pipe;
    // only appending stops, possibly up to one buffer past the cap.
    if (text.size() < MAX_REPORT_BYTES) text.append(buffer, static_cast<size_t>(n));
  }
  close(read_end);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // status is the raw wait status; on any failure the values are left empty.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    report.error = "the child failed (status " + std::to_string(status) + ")";
    return report;
  }
  report.values = parse_values(text);
  return report;
}

bool write_child_report(std::span<const double> values) {
  std::string text;
  char number[64];
  for (double v : values) {
    std::snprintf(number, sizeof number, "%.9f ", v);
    text += number;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(REPORT_FD, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure so the loop cannot spin; with no descriptor 3 open,
    // write fails and the report is lost.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace velmora::bench
