#pragma once
// Start-up discovery: the save folder, the SWF candidates, and acceptance of the one supported
// release by its size:mtime stamp or its CRC-32.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/save/settings.h"

namespace velmora {

// The CRC-32 of the supported release, set when the build is configured.
inline constexpr uint32_t EXPECTED_SWF_CRC32 = VELMORA_EXPECTED_SWF_CRC32;

inline constexpr std::string_view NOT_FOUND_TEXT =
    "The original SWF of VELMORA!! 1.10 was not found.\n\nPut it next to this executable.";
inline constexpr std::string_view WRONG_VERSION_TEXT =
    "No SWF found is the expected version (CRC32 {}).\n\nThis port needs the original VELMORA!! "
    "1.10.";
inline constexpr std::string_view PATH_HINT_TEXT =
    "{}\n\nIts path can also be set in \"assets\" > \"path\" of {}.";

inline constexpr std::string_view SETTINGS_FILE_NAME = "flash_save.json";

// The folder of the running executable, or nothing.
std::optional<std::filesystem::path> exe_dir();
// "saves" beside the executable when "portable.txt" there is a regular file, else
// <documents>/My Games/Velmora, else nothing.
std::optional<std::filesystem::path> find_save_dir(
    const std::optional<std::filesystem::path>& exe_dir,
    const std::optional<std::filesystem::path>& documents);
std::optional<std::filesystem::path> settings_path_in(
    const std::optional<std::filesystem::path>& save_dir);

// The configured "assets" > "path" first (a file, or a folder to list), then the SWF files of
// the executable's folder; only regular files, adjacent duplicates folded.
std::vector<std::filesystem::path> find_swf_candidates(
    const SettingsStore& store, const std::optional<std::filesystem::path>& exe_dir);
// The entries of folder with the extension "swf" (any case), sorted by name byte-wise.
std::vector<std::filesystem::path> swf_files_in(const std::filesystem::path& folder);
// "<size>:<mtime seconds since 1970>", "0:0" when the file cannot be stat'ed.
std::string swf_stamp(const std::filesystem::path& path);

struct AcceptedSwf {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
  std::string stamp;
};

// The first candidate whose stamp equals "assets" > "checked" or whose CRC-32 equals a non-zero
// expected_crc; otherwise the message to show (with the path hint).
std::variant<AcceptedSwf, std::string> select_swf(
    const std::vector<std::filesystem::path>& candidates, const SettingsStore& store,
    uint32_t expected_crc);

// Stores "assets" > "path" (its own string, else "") and "assets" > "checked" = stamp and saves,
// unless both are already current. True when it saved.
bool write_back_accepted(SettingsStore& store, const std::string& stamp);

std::string wrong_version_text(uint32_t expected_crc);
std::string path_hint_text(std::string_view first_part,
                           const std::optional<std::filesystem::path>& settings_path);

}  // namespace velmora
