#pragma once
// The file and operating-system calls the start-up and the settings store need.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The running program's own file (/proc/self/exe), or nothing.
std::optional<std::filesystem::path> executable_path();

// The current user's home folder from the password database, or nothing.
std::optional<std::filesystem::path> home_folder();
// The user's Documents folder: XDG_DOCUMENTS_DIR from <home>/.config/user-dirs.dirs, else
// <home>/Documents; nothing without a home folder.
std::optional<std::filesystem::path> documents_folder();
// The Documents rule for a given home folder (what documents_folder applies to the real one).
std::filesystem::path documents_folder_in(const std::filesystem::path& home);
// XDG_DOCUMENTS_DIR from the text of a user-dirs.dirs file, or nothing when it is not set.
std::optional<std::filesystem::path> parse_user_dirs_documents(std::string_view text,
                                                               const std::filesystem::path& home);

// The entry names of a folder ("." and ".." excluded), or nothing when it cannot be listed.
std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& folder);

// What stat tells about a path, links followed.
struct FileStat {
  bool is_regular = false;
  bool is_directory = false;
  uint64_t size = 0;
  int64_t mtime_seconds = 0;  // last write, whole seconds since 1970-01-01 UTC (floor)
};
std::optional<FileStat> file_stat(const std::filesystem::path& path);

// The wall clock as a file time: 100-nanosecond units since 1601-01-01 00:00 UTC.
int64_t system_time();

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path);
// Writes the bytes to a fresh temporary file beside path (beside a symlink's target, which is
// what gets replaced) and renames it over the file, keeping the old file's permission bits, then
// syncs the folder. A failed write leaves the old file whole and no temporary behind. False on
// any failure.
bool replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velmora
