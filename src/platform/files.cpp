#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <system_error>

namespace velmora {
namespace {

// Seconds from 1601-01-01 to 1970-01-01, in 100-nanosecond units.
constexpr int64_t UNIX_EPOCH_AS_FILE_TIME = 116444736000000000;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The file a chain of symbolic links ends at (the path itself when it is no link); a relative
// link is taken from its own folder. A loop stops after as many steps as the system allows.
std::filesystem::path resolve_links(std::filesystem::path path) {
  for (int steps = 0; steps < 40; ++steps) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// What open(..., 0644) gives a new file: 0644 less the process umask, read without changing it.
mode_t new_file_mode() {
  mode_t mask = 022;
  if (auto status = read_file("/proc/self/status")) {
    const std::string_view text(reinterpret_cast<const char*>(status->data()), status->size());
    const size_t at = text.find("Umask:");
    if (at != std::string_view::npos) {
      mask = static_cast<mode_t>(
          std::strtoul(std::string(text.substr(at + 6, 16)).c_str(), nullptr, 8));
    }
  }
  return 0644 & ~mask;
}

// The whole of an open file, or nothing for a folder or a read that fails.
std::optional<std::vector<uint8_t>> read_open_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> home_folder() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  while (true) {
    passwd entry{};
    passwd* result = nullptr;
    const int err = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] == 0) {
      return std::nullopt;
    }
    return std::filesystem::path(result->pw_dir);
  }
}

std::optional<std::filesystem::path> parse_user_dirs_documents(std::string_view text,
                                                               const std::filesystem::path& home) {
  // Lines look like XDG_DOCUMENTS_DIR="$HOME/Documents" or XDG_DOCUMENTS_DIR="/abs/path";
  // the last assignment wins, as when the file is sourced by a shell.
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view KEY = "XDG_DOCUMENTS_DIR=\"";
    if (!line.starts_with(KEY)) continue;
    line.remove_prefix(KEY.size());
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        closed = true;
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    if (!closed) continue;
    constexpr std::string_view HOME = "$HOME";
    if (value.starts_with(HOME) && (value.size() == HOME.size() || value[HOME.size()] == '/')) {
      std::string rest = value.substr(HOME.size());
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      found = rest.empty() ? home : home / rest;
    } else if (value.starts_with('/')) {
      found = std::filesystem::path(value);
    }
  }
  return found;
}

std::filesystem::path documents_folder_in(const std::filesystem::path& home) {
  if (auto text = read_file(home / ".config" / "user-dirs.dirs")) {
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto dir = parse_user_dirs_documents(view, home)) return *dir;
  }
  return home / "Documents";
}

std::optional<std::filesystem::path> documents_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  return documents_folder_in(*home);
}

std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  // An error part-way ends the listing with what was found so far.
  while (it != std::filesystem::directory_iterator()) {
    names.push_back(it->path().filename().string());
    it.increment(ec);
    if (ec) break;
  }
  return names;
}

std::optional<FileStat> file_stat(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStat out;
  out.is_regular = S_ISREG(st.st_mode);
  out.is_directory = S_ISDIR(st.st_mode);
  out.size = static_cast<uint64_t>(st.st_size);
  out.mtime_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return out;
}

int64_t system_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + UNIX_EPOCH_AS_FILE_TIME;
}

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  // A file larger than the memory there is counts as unreadable too.
  try {
    bytes = read_open_file(fd);
  } catch (const std::bad_alloc&) {
    bytes.reset();
  }
  ::close(fd);
  return bytes;
}

bool replace_file(const std::filesystem::path& path, std::string_view bytes) {
  // A settings file the user linked elsewhere is written where the link points, so the link
  // stays and the target gets the new text.
  const std::filesystem::path target = resolve_links(path);
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 0777) : new_file_mode();
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, bytes);
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself lives in the folder: without this a crash could bring the old file back.
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  ok = ::fsync(dir) == 0;
  ok = ::close(dir) == 0 && ok;
  return ok;
}

}  // namespace velmora
