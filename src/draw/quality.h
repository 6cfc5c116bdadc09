#pragma once
// The game's quality setting, and its text as the settings file and the options screen keep it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

enum class Quality : uint8_t { Low, Medium, High };

// "LOW", "MEDIUM" or "HIGH".
std::string_view quality_text(Quality quality);
// The quality of one of those three texts (exact bytes); nothing for any other.
std::optional<Quality> quality_from_text(std::string_view text);

}  // namespace velmora
