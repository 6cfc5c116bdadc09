#pragma once
// The error text of SWF reading, beside the shared value types the readers fill.
#include <string>

#include "base/value_types.h"

namespace velmora {

// What went wrong while reading a SWF, as the text the user is shown.
struct LoadError {
  std::string message;
  bool operator==(const LoadError&) const = default;
};

LoadError unreadable_header_error();
LoadError unreadable_error(const char* word, unsigned tag_code);
LoadError unreadable_sprite_error();
LoadError truncated_tag_error();

}  // namespace velmora
