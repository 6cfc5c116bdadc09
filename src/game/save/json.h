#pragma once
// The settings file's own JSON subset: one object of sections, each an object of keys holding
// numbers or strings. Anything else inside is skipped or makes the whole text unreadable.
#include <optional>
#include <string>
#include <string_view>

#include "game/save/settings.h"

namespace velmora {

// Nothing on any syntax error or when the text is not valid UTF-8.
std::optional<SettingsSections> read_settings_json(std::string_view text);
// The file's fixed layout: two-space sections, four-space keys, line feeds only.
std::string write_settings_json(const SettingsSections& sections);
std::string write_json_string(std::string_view s);
// Shortest round-trip digits; NaN and infinities as null.
std::string format_json_number(double value);

}  // namespace velmora
