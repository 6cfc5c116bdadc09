/*
 * Finds where settings live and which SWF files a start may load, then accepts the first whose
 * size:mtime stamp matches the stored "assets" > "checked" value or whose CRC-32 matches the
 * expected one. find_swf_candidates builds the ordered list, select_swf reads the candidates in
 * turn and returns the accepted path, bytes and stamp or the message to show, and
 * write_back_accepted stores that stamp so later starts can skip the checksum. All settings go
 * through the caller's SettingsStore.
 */
#include "main/swf_select.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

namespace velmora {
namespace {

// Fills each "{}" of the template with the next argument.
std::string fill_template(std::string_view tmpl, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  size_t i = 0;
  while (i < tmpl.size()) {
    // Surplus "{}" stay literal once the arguments run out, and surplus arguments are dropped:
    // "a{}b{}" with only "x" gives "axb{}".
    if (tmpl.compare(i, 2, "{}") == 0 && arg != args.end()) {
      out += *arg++;
      i += 2;
    } else {
      out += tmpl[i++];
    }
  }
  return out;
}

bool is_regular_now(const std::filesystem::path& path) {
  const auto st = file_stat(path);
  return st && st->is_regular;
}

bool has_swf_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A name whose only dot is its first character (".swf") has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  // Only a three-character extension passes, so "game.swfx" is refused.
  if (ext.size() != 3) return false;
  constexpr std::string_view SWF = "swf";
  for (size_t i = 0; i < 3; ++i) {
    char c = ext[i];
    // An ASCII-only case fold, so "GAME.SWF" and "Game.Swf" both pass.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != SWF[i]) return false;
  }
  return true;
}

// The components that name the same place: doubled and trailing separators and inner "."
// components make no difference.
std::vector<std::string> path_components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    const std::string s = part.string();
    if (s.empty()) continue;
    // A leading "." is kept, so "./x.swf" and "x.swf" still compare as different.
    if (s == "." && !parts.empty()) continue;
    parts.push_back(s);
  }
  return parts;
}

uint32_t crc32_of(const std::vector<uint8_t>& bytes) {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace

std::optional<std::filesystem::path> exe_dir() {
  const auto exe = executable_path();
  // A bare file name has no parent, so there is no folder to give.
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  auto dir = exe->parent_path();
  if (dir.empty()) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> find_save_dir(
    const std::optional<std::filesystem::path>& exe_dir,
    const std::optional<std::filesystem::path>& documents) {
  // The marker counts only as a regular file at the time of the call; a folder named
  // "portable.txt" does not.
  if (exe_dir && is_regular_now(*exe_dir / "portable.txt")) return *exe_dir / "saves";
  if (documents) return *documents / "My Games" / "Velmora";
  return std::nullopt;
}

std::optional<std::filesystem::path> settings_path_in(
    const std::optional<std::filesystem::path>& save_dir) {
  if (!save_dir) return std::nullopt;
  // Only joins the name; nothing checks that the folder exists.
  return *save_dir / SETTINGS_FILE_NAME;
}

std::vector<std::filesystem::path> swf_files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  auto names = list_folder(folder);
  // A folder that cannot be listed gives no candidates rather than an error.
  if (!names) return out;
  // Listing order differs between file systems; sorting keeps the choice stable.
  std::sort(names->begin(), names->end());
  for (const auto& name : *names) {
    if (has_swf_extension(name)) out.push_back(folder / name);
  }
  return out;
}

std::vector<std::filesystem::path> find_swf_candidates(
    const SettingsStore& store, const std::optional<std::filesystem::path>& exe_dir) {
  std::vector<std::filesystem::path> folders;
  std::vector<std::filesystem::path> files;
  const auto configured = get_setting_string(store, "assets", "path");
  if (configured && !configured->empty()) {
    // An absolute path replaces the executable's folder.
    const std::filesystem::path path =
        exe_dir ? *exe_dir / *configured : std::filesystem::path(*configured);
    const auto st = file_stat(path);
    // Anything that is not a directory, a missing path included, is tried as a file; the
    // regular-file check below drops what is not there.
    if (st && st->is_directory) {
      folders.push_back(path);
    } else {
      files.push_back(path);
    }
  }
  // Listed after the configured entry, so configured candidates are tried first.
  if (exe_dir) folders.push_back(*exe_dir);
  for (const auto& folder : folders) {
    for (auto& path : swf_files_in(folder)) files.push_back(std::move(path));
  }
  std::vector<std::filesystem::path> out;
  std::vector<std::string> last_components;
  for (auto& path : files) {
    // Checked now, so a path that vanished or turned out to be a folder is skipped.
    if (!is_regular_now(path)) continue;
    auto components = path_components(path);
    // Only the last kept path is compared, so a repeat that is not adjacent stays in the list.
    if (!out.empty() && components == last_components) continue;
    last_components = std::move(components);
    out.push_back(std::move(path));
  }
  return out;
}

std::string swf_stamp(const std::filesystem::path& path) {
  const auto st = file_stat(path);
  if (!st) return "0:0";
  // A modification time before 1970 is stamped as 0.
  const int64_t seconds = std::max<int64_t>(st->mtime_seconds, 0);
  return std::to_string(st->size) + ":" + std::to_string(seconds);
}

std::string wrong_version_text(uint32_t expected_crc) {
  char hex[9];
  // Eight uppercase hex digits and the terminator fill the 9 bytes exactly.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(expected_crc));
  return fill_template(WRONG_VERSION_TEXT, {hex});
}

std::string path_hint_text(std::string_view first_part,
                           const std::optional<std::filesystem::path>& settings_path) {
  // Without a settings path the hint ends with an empty name.
  const std::string path_text = settings_path ? settings_path->string() : std::string();
  return fill_template(PATH_HINT_TEXT, {first_part, path_text});
}

std::variant<AcceptedSwf, std::string> select_swf(
    const std::vector<std::filesystem::path>& candidates, const SettingsStore& store,
    uint32_t expected_crc) {
  // Read once; the same stored stamp is compared with every candidate.
  const auto checked = get_setting_string(store, "assets", "checked");
  for (const auto& path : candidates) {
    auto bytes = read_file(path);
    // A file that cannot be read is passed over silently and does not change the final message.
    if (!bytes) continue;
    std::string stamp = swf_stamp(path);
    // The stamp spares every later start the checksum over the whole file. A build without
    // the release's checksum (0) accepts by stamp alone: four appended bytes give any file a
    // CRC-32 of 0.
    const bool accepted = (checked && *checked == stamp) || (expected_crc != 0 && !bytes->empty() &&
                                                             crc32_of(*bytes) == expected_crc);
    if (accepted) return AcceptedSwf{path, std::move(*bytes), std::move(stamp)};
  }
  // The not-found text appears only when there were no candidates at all; candidates that were all
  // refused or unreadable give the wrong-version text.
  const std::string first =
      candidates.empty() ? std::string(NOT_FOUND_TEXT) : wrong_version_text(expected_crc);
  return path_hint_text(first, store.path);
}

bool write_back_accepted(SettingsStore& store, const std::string& stamp) {
  const auto path_value = get_setting(store, "assets", "path");
  // Skips saving only when a path entry exists and the stamp is already stored; a missing path
  // entry forces a write so that the key appears.
  if (path_value && get_setting_string(store, "assets", "checked") == stamp) return false;
  std::string kept_path;
  if (path_value) {
    // A path value that is not a string is written back as "".
    if (const auto* s = std::get_if<std::string>(&*path_value)) kept_path = *s;
  }
  set_setting(store, "assets", "path", kept_path);
  set_setting(store, "assets", "checked", stamp);
  save_settings(store);
  return true;
}

}  // namespace velmora
