/*
 * Checks that quality_from_text accepts only the exact upper-case texts LOW, MEDIUM and HIGH,
 * rejecting case, spacing and unknown words.
 */
#include "draw/quality.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace velmora {
namespace {

struct QualityCase {
  std::string_view text;
  std::optional<Quality> quality;
};

TEST(Quality, OnlyTheThreeSettingTextsNameAQualityAndEachRoundTrips) {
  const QualityCase cases[] = {
      {"LOW", Quality::Low},  {"MEDIUM", Quality::Medium}, {"HIGH", Quality::High},
      {"high", std::nullopt}, {"HIGH ", std::nullopt},     {"", std::nullopt},
      {"BEST", std::nullopt},
  };
  for (const QualityCase& c : cases) {
    EXPECT_EQ(quality_from_text(c.text), c.quality) << c.text;
    // Only accepted texts round-trip: quality_text must print each quality as exactly that text.
    if (c.quality) {
      EXPECT_EQ(quality_text(*c.quality), c.text);
    }
  }
}

}  // namespace
}  // namespace velmora
