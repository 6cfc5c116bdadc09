#pragma once
// The settings file in memory: sections of keys holding numbers or strings, read once at
// start-up and rewritten whole at each explicit save.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace velmora {

// Exactly one of a number (64-bit float) or a UTF-8 string.
using SettingValue = std::variant<double, std::string>;

// std::string orders byte-wise, as the file's sections and keys must be.
using SettingsSection = std::map<std::string, SettingValue>;
using SettingsSections = std::map<std::string, SettingsSection>;

struct SettingsStore {
  std::optional<std::filesystem::path> path;  // absent: nothing is ever written
  SettingsSections sections;
};

// Never fails: any failure to read or parse gives empty sections (the path is kept).
SettingsStore load_settings(const std::optional<std::filesystem::path>& path);
std::optional<SettingValue> get_setting(const SettingsStore& store, const std::string& section,
                                        const std::string& key);
void set_setting(SettingsStore& store, const std::string& section, const std::string& key,
                 SettingValue value);
// Writes the whole store to its path; failures are ignored and leave the old file as it was.
void save_settings(const SettingsStore& store);

// The string value under section > key, or nothing when absent or a number.
std::optional<std::string> get_setting_string(const SettingsStore& store,
                                              const std::string& section, const std::string& key);

}  // namespace velmora
