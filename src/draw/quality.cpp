/*
 * Converts the quality setting to and from its upper-case text.
 */
#include "draw/quality.h"

namespace velmora {

// Any value outside the three enumerators falls through to "HIGH".
std::string_view quality_text(Quality quality) {
  switch (quality) {
    case Quality::Low:
      return "LOW";
    case Quality::Medium:
      return "MEDIUM";
    case Quality::High:
      break;
  }
  return "HIGH";
}

std::optional<Quality> quality_from_text(std::string_view text) {
  // Matching is exact and case-sensitive, so "high" gives nothing.
  for (const Quality quality : {Quality::Low, Quality::Medium, Quality::High}) {
    if (text == quality_text(quality)) return quality;
  }
  return std::nullopt;
}

}  // namespace velmora
