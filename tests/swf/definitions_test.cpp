#include <gtest/gtest.h>

#include "support/definition_writer.h"
#include "swf/character.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;

constexpr uint16_t DEFINITION_CODES[] = {2, 11, 14, 22, 32, 33, 34, 35, 36, 37, 46, 75};

std::optional<std::pair<uint16_t, Character>> parse(uint16_t code, const Bytes& body) {
  SwfReader reader(body);
  return parse_definition(code, reader);
}

TEST(Definitions, OnlyTheTwelveCodesAreDefinitions) {
  for (unsigned code = 0; code < 1024; ++code) {
    const bool expected = std::find(std::begin(DEFINITION_CODES), std::end(DEFINITION_CODES),
                                    code) != std::end(DEFINITION_CODES);
    EXPECT_EQ(is_definition_code(static_cast<uint16_t>(code)), expected) << code;
  }
}

TEST(Definitions, ShortBodiesAndOtherCodesGiveNothing) {
  for (uint16_t code : DEFINITION_CODES) {
    EXPECT_FALSE(parse(code, {})) << code;
    EXPECT_FALSE(parse(code, {7})) << code;
  }
  // A body that would be a valid sound under code 14.
  const Bytes sound = test::define_sound_body(7, 2, 3, true, true, 10, {1, 2, 3});
  ASSERT_TRUE(parse(14, sound));
  for (uint16_t code : {0, 1, 6, 10, 20, 21, 39, 48, 76, 1023}) {
    EXPECT_FALSE(parse(code, sound)) << code;
  }
}

TEST(Definitions, SoundFormatsAndRates) {
  struct Case {
    uint8_t format_code;
    uint8_t rate_code;
    SoundFormat format;
    uint32_t sample_rate;
  };
  const Case cases[] = {
      {0, 0, SoundFormat::Pcm, 5512},           {3, 3, SoundFormat::Pcm, 44100},
      {1, 1, SoundFormat::Adpcm, 11025},        {2, 2, SoundFormat::Mp3, 22050},
      {4, 1, SoundFormat::Nellymoser, 16000},   {5, 3, SoundFormat::Nellymoser, 8000},
      {6, 1, SoundFormat::Nellymoser, 11025},   {7, 0, SoundFormat::Unsupported, 5512},
      {11, 2, SoundFormat::Unsupported, 22050}, {15, 3, SoundFormat::Unsupported, 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "format " << int(c.format_code) << " rate " << int(c.rate_code));
    auto parsed = parse(14, test::define_sound_body(9, c.format_code, c.rate_code, c.rate_code & 1,
                                                    c.format_code & 1, 0x01020304, {5, 6}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, 9);
    const auto& sound = std::get<Sound>(parsed->second);
    EXPECT_EQ(sound.format, c.format);
    EXPECT_EQ(sound.sample_rate, c.sample_rate);
    EXPECT_EQ(sound.format_code, c.format_code);
    EXPECT_EQ(sound.is_16bit, (c.rate_code & 1) != 0);
    EXPECT_EQ(sound.stereo, (c.format_code & 1) != 0);
    EXPECT_EQ(sound.sample_count, 0x01020304u);
    EXPECT_EQ(sound.data, (Bytes{5, 6}));
  }
}

TEST(Definitions, SoundBodyLengths) {
  auto seven = parse(14, {9, 0, 0x2E, 1, 0, 0, 0});
  ASSERT_TRUE(seven);
  EXPECT_TRUE(std::get<Sound>(seven->second).data.empty());
  EXPECT_FALSE(parse(14, {9, 0, 0x2E, 1, 0, 0}));
}

TEST(Definitions, ButtonRecords) {
  test::ButtonRecordFields up;
  up.flags = 0xCF;  // reserved high bits ignored, all four states
  up.character_id = 12;
  up.depth = 3;
  up.tx = 40;
  up.ty = -20;
  up.mult = std::array<int32_t, 4>{128, 256, 256, 512};
  test::ButtonRecordFields hit;
  hit.flags = 0x08;
  hit.character_id = 13;
  hit.depth = 16385;
  hit.add = std::array<int32_t, 4>{255, 0, -255, 0};
  Bytes body = test::define_button2_body(4, {up, hit});
  body.insert(body.end(), {0x12, 0x34});  // condition actions are not read
  auto parsed = parse(34, body);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, 4);
  const auto& records = std::get<Button>(parsed->second).records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].states, 0x0F);
  EXPECT_EQ(records[0].character_id, 12);
  EXPECT_EQ(records[0].depth, 3);
  EXPECT_EQ(records[0].matrix, (Matrix{1, 0, 0, 1, 2, -1}));
  EXPECT_EQ(records[0].color_transform, (ColorTransform{{0.5f, 1, 1, 2}, {0, 0, 0, 0}}));
  EXPECT_EQ(records[1].states, 0x08);
  EXPECT_EQ(records[1].character_id, 13);
  EXPECT_EQ(records[1].depth, 16385);
  EXPECT_EQ(records[1].matrix, IDENTITY_MATRIX);
  EXPECT_EQ(records[1].color_transform, (ColorTransform{{1, 1, 1, 1}, {1, 0, -1, 0}}));
}

TEST(Definitions, ButtonEdgeCases) {
  test::ButtonRecordFields blend;
  blend.flags = 0x21;
  test::ButtonRecordFields filter;
  filter.flags = 0x11;
  const Bytes one_record = test::define_button2_body(4, {test::ButtonRecordFields{}});
  const struct {
    const char* name;
    Bytes body;
    std::optional<size_t> records;
  } cases[] = {
      {"end flag at once", {4, 0, 0, 0, 0, 0}, 0},
      {"blend mode", test::define_button2_body(4, {blend}), std::nullopt},
      {"filter list", test::define_button2_body(4, {filter}), std::nullopt},
      {"no action offset", {4, 0, 0, 0}, std::nullopt},
      {"no end flag", Bytes(one_record.begin(), one_record.end() - 1), std::nullopt},
      {"record cut short", Bytes(one_record.begin(), one_record.begin() + 8), std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse(34, c.body);
    ASSERT_EQ(parsed.has_value(), c.records.has_value()) << c.name;
    if (parsed) {
      EXPECT_EQ(std::get<Button>(parsed->second).records.size(), *c.records) << c.name;
    }
  }
}

}  // namespace
}  // namespace velmora
