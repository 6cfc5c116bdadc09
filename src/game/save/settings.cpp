/*
 * Holds the settings file in memory: load_settings reads and parses it once, get_setting and
 * get_setting_string look values up, set_setting changes them and save_settings writes the whole
 * store back. Any read or parse failure still yields a store that keeps its path, so a later save
 * rewrites the file from whatever set_setting put in.
 */
#include "game/save/settings.h"

#include <string_view>
#include <system_error>

#include "game/save/json.h"
#include "platform/files.h"

namespace velmora {

SettingsStore load_settings(const std::optional<std::filesystem::path>& path) {
  SettingsStore store;
  store.path = path;
  if (!path) return store;
  const auto bytes = read_file(*path);
  if (!bytes) return store;
  // The view borrows the bytes read above, so it must not outlive this call.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // A failed parse leaves the sections empty rather than partly filled.
  if (auto sections = read_settings_json(text)) store.sections = std::move(*sections);
  return store;
}

std::optional<SettingValue> get_setting(const SettingsStore& store, const std::string& section,
                                        const std::string& key) {
  const auto s = store.sections.find(section);
  if (s == store.sections.end()) return std::nullopt;
  const auto k = s->second.find(key);
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

std::optional<std::string> get_setting_string(const SettingsStore& store,
                                              const std::string& section, const std::string& key) {
  auto value = get_setting(store, section, key);
  if (!value) return std::nullopt;
  // get_setting returned a copy, so its string can be moved out.
  if (auto* s = std::get_if<std::string>(&*value)) return std::move(*s);
  return std::nullopt;
}

void set_setting(SettingsStore& store, const std::string& section, const std::string& key,
                 SettingValue value) {
  // operator[] creates a missing section; insert_or_assign replaces any old value, even one of the
  // other type.
  store.sections[section].insert_or_assign(key, std::move(value));
}

void save_settings(const SettingsStore& store) {
  if (!store.path) return;
  std::error_code ec;
  // A bare file name has an empty parent, and nothing is created.
  const auto parent = store.path->parent_path();
  // A failure here shows up as a failed write below, which is ignored too.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const std::string text = write_settings_json(store.sections);
  replace_file(*store.path, text);
}

}  // namespace velmora
