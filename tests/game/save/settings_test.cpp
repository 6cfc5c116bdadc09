/*
 * Exercises the settings JSON reader and writer and the SettingsStore built on them.
 * read_settings_json turns text into optional SettingsSections, a map of sections of key/value
 * pairs, and gives nothing when the text is rejected. write_settings_json and format_json_number
 * produce text that reads back to the same values, bit for bit. The store tests run get and set,
 * then save and load through real files, including a save that fails part-way and a store that has
 * no path.
 */
#include "game/save/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <limits>
#include <random>

#include "game/save/json.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using test::read_text;
using test::TempDir;
using test::write_file;

// Wraps keys in a single-section SettingsSections, the expected shape of most reader cases.
SettingsSections one(const std::string& section, SettingsSection keys) {
  return {{section, std::move(keys)}};
}

// Each case feeds text to read_settings_json and compares the result. The top level must be an
// object, so "[]" and blank text are rejected. A repeated key keeps its last value. A section
// whose value is not an object becomes an empty section. Inside a section, true, bare words and
// nested objects are dropped, while arrays, trailing commas and missing colons or braces reject
// the whole file.
TEST(SettingsJson, ReaderGrammar) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    std::optional<SettingsSections> expected;  // nothing: the whole file counts as empty
  };
  const Case cases[] = {
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
      {"[]", std::nullopt},
      {"{}", SettingsSections{}},
      {" {\t\"s\" \r: \n{ } }", one("s", {})},
      // Any number of byte-order marks.
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":{\"x\":1}}", one("a", {{"x", 1.0}})},
      // A non-object section value gives an empty section, which the later one replaces.
      {R"({"a":1,"a":{"x":2}})", one("a", {{"x", 2.0}})},
      {R"({"a":{"x":1},"a":{"y":2}})", one("a", {{"y", 2.0}})},
      {R"({"a":"text","b":nul})", SettingsSections{{"a", {}}, {"b", {}}}},
      {R"({"s":{"k":1,"k":"two"}})", one("s", {{"k", std::string("two")}})},
      // Words and nested objects are dropped.
      {R"({"s":{"k":true,"m":3}})", one("s", {{"m", 3.0}})},
      {R"({"s":{"o":{"p":{"q":1},"r":"x","e":{}},"m":3,"n":nope}})", one("s", {{"m", 3.0}})},
      {R"({"s":{"m":3,}})", std::nullopt},
      {R"({"s":{},})", std::nullopt},
      {R"({"s":{"o":{"p":1,}}}})", std::nullopt},
      {R"({"s":{"k":[1]}})", std::nullopt},
      {R"({"s":{"k":@}})", std::nullopt},
      {R"({"s" {}})", std::nullopt},
      {R"({"s":{"k" 1}})", std::nullopt},
      {R"({"s":{"k":1})", std::nullopt},
      {R"({"s":{"k":"abc}})", std::nullopt},
      {"{\"s\":{\"k\":\"abc\\", std::nullopt},
      // Escapes.
      {R"({"s":{"k":"a\"b\\c\/d\be\fg\n\r\t"}})",
       one("s", {{"k", std::string("a\"b\\c/dbefg\n\r\t")}})},
      {R"({"s":{"k":"\u00e9\u20AC\u+041"}})", one("s", {{"k", std::string("\xC3\xA9\xE2\x82\xAC"
                                                                          "A")}})},
      {R"({"s":{"k":"\ud83d"}})", std::nullopt},
      {R"({"s":{"k":"\u12"}})", std::nullopt},
      {R"({"s":{"k":"\u-041"}})", std::nullopt},
      {"{\"s\":{\"k\":\"tab\there\"}}", one("s", {{"k", std::string("tab\there")}})},
      // Numbers.
      {R"({"s":{"k":1e400,"m":-1e400,"z":1e-400}})",
       one("s", {{"k", inf}, {"m", -inf}, {"z", 0.0}})},
      {R"({"s":{"a":+1.5,"b":.5,"c":1.,"d":2E+2,"e":-0.25e-2}})",
       one("s", {{"a", 1.5}, {"b", 0.5}, {"c", 1.0}, {"d", 200.0}, {"e", -0.0025}})},
      {R"({"s":{"k":0x10}})", std::nullopt},
      {R"({"s":{"k":.}})", std::nullopt},
      {R"({"s":{"k":1e}})", std::nullopt},
      {R"({"s":{"k":--1}})", std::nullopt},
      {R"({"s":{"k":1.2.3}})", std::nullopt},
      {R"({"s":{"k":1-2}})", std::nullopt},
      // Whatever follows the top-level object is not looked at.
      {R"({"s":{"k":1}} {"t":{}} ]]garbage)", one("s", {{"k", 1.0}})},
      // Invalid UTF-8 anywhere, inside or outside strings.
      {"{\"s\":{\"k\":\"\xFF\"}}", std::nullopt},
      {"{\"s\":{}} \xC0\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_settings_json(c.text), c.expected) << c.text;
  }
}

// -0 compares equal to 0.0, so the EXPECT_EQ alone cannot show the sign; signbit is what checks
// it.
TEST(SettingsJson, NegativeZeroKeepsItsSign) {
  const auto sections = read_settings_json(R"({"s":{"k":-0}})");
  ASSERT_TRUE(sections);
  const double v = std::get<double>(sections->at("s").at("k"));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(std::signbit(v));
}

// The value of "k" is a million nested objects. The reader has to skip them and still find "m":3
// after the nest, which a reader recursing once per level could not do within a normal stack.
TEST(SettingsJson, DeepNestingIsSkippedWithoutRecursion) {
  const size_t depth = 1000000;
  std::string text = R"({"s":{"k":)";
  for (size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text.append(depth, '}');
  text += R"(,"m":3}})";
  EXPECT_EQ(read_settings_json(text), one("s", {{"m", 3.0}}));
  // The tail ,"m":3}} is 8 characters, so index size-10 lies inside the run of the nest's closing
  // braces. Removing it leaves the nest unclosed.
  text.erase(text.size() - 10, 1);  // one closing brace of the nest short
  EXPECT_EQ(read_settings_json(text), std::nullopt);
}

// Output uses two spaces of indent per level and one "key": value per line, with commas between
// entries and none after the last. Numbers go through format_json_number, so 100 becomes 100.0. An
// empty map or section still writes its braces on separate lines.
TEST(SettingsJson, WriterLayout) {
  const SettingsSections sections = {
      {"assets", {{"checked", std::string("1234:1700000000")}, {"path", std::string()}}},
      {"settings", {{"displaysetting", std::string("window")}, {"soundsetting", 100.0}}},
  };
  EXPECT_EQ(write_settings_json(sections),
            "{\n"
            "  \"assets\": {\n"
            "    \"checked\": \"1234:1700000000\",\n"
            "    \"path\": \"\"\n"
            "  },\n"
            "  \"settings\": {\n"
            "    \"displaysetting\": \"window\",\n"
            "    \"soundsetting\": 100.0\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(write_settings_json({}), "{\n}\n");
  EXPECT_EQ(write_settings_json({{"e", {}}}), "{\n  \"e\": {\n  }\n}\n");
}

TEST(SettingsJson, StringQuoting) {
  EXPECT_EQ(write_json_string("a\"b\\c\td\ne\x01\x1f\x7f\xC3\xA9/"),
            "\"a\\\"b\\\\c\\u0009d\\u000ae\\u0001\\u001f\x7f\xC3\xA9/\"");
}

// Each value gets the shortest text that reads back, and whole numbers gain ".0". By these cases,
// plain notation covers 0.0001 up to 9999999999999998, and 1e16 or below 1e-4 switch to an
// exponent written with no '+' and no leading zeros. NaN and both infinities become null.
TEST(SettingsJson, NumberFormat) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {1.08, "1.08"},
      {0.0001, "0.0001"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-3.0, "-3.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1e-5, "1e-5"},
      {1.23e-5, "1.23e-5"},
      {-2.5e-7, "-2.5e-7"},
      {0.00009999, "9.999e-5"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {1e100, "1e100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_json_number(c.value), c.text) << c.text;
}

// Random 64-bit patterns taken as doubles cover subnormals, extremes and -0.0. Non-finite ones are
// skipped because they are written as null. The fixed seed keeps the run repeatable.
TEST(SettingsJson, NumbersReadBackBitForBit) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    const std::string text = R"({"s":{"k":)" + format_json_number(v) + "}}";
    const auto sections = read_settings_json(text);
    ASSERT_TRUE(sections) << text;
    EXPECT_EQ(std::bit_cast<uint64_t>(std::get<double>(sections->at("s").at("k"))),
              std::bit_cast<uint64_t>(v))
        << text;
  }
}

// set_setting replaces a key's value even when its type changes. get_setting_string gives nothing
// once the stored value is a number, as after the final 2.0.
TEST(SettingsStore, GetAndSet) {
  SettingsStore store;
  EXPECT_EQ(get_setting(store, "s", "k"), std::nullopt);
  set_setting(store, "s", "k", 1.0);
  set_setting(store, "s", "k", std::string("x"));
  EXPECT_EQ(get_setting(store, "s", "k"), SettingValue(std::string("x")));
  EXPECT_EQ(get_setting(store, "s", "other"), std::nullopt);
  EXPECT_EQ(get_setting(store, "t", "k"), std::nullopt);
  EXPECT_EQ(get_setting_string(store, "s", "k"), "x");
  set_setting(store, "s", "k", 2.0);
  EXPECT_EQ(get_setting_string(store, "s", "k"), std::nullopt);
}

TEST(SettingsStore, SaveAndLoadRoundTrip) {
  TempDir dir;
  const auto path = dir.path / "deep" / "er" / "flash_save.json";
  SettingsStore store;
  store.path = path;
  const std::string tricky = "say \"hi\"\\\tthere \xE2\x82\xAC";
  set_setting(store, "b", "text", tricky);
  set_setting(store, "a", "one", 1.0);
  set_setting(store, "a", "three", 3.0);
  save_settings(store);

  const std::string file = read_text(path);
  EXPECT_NE(file.find(R"("text": "say \"hi\"\\\u0009there)"), std::string::npos) << file;
  EXPECT_NE(file.find("\"one\": 1.0,\n"), std::string::npos) << file;
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

  const SettingsStore loaded = load_settings(path);
  EXPECT_EQ(loaded.path, path);
  EXPECT_EQ(loaded.sections, store.sections);
}

// 1e400 loads as infinity and is saved as null. On reload the null is dropped like other
// non-number words, so only m survives.
TEST(SettingsStore, InfinityIsSavedAsNullAndDropped) {
  TempDir dir;
  const auto path = dir.path / "flash_save.json";
  write_file(path, R"({"s":{"big":1e400,"m":2}})");
  SettingsStore store = load_settings(path);
  EXPECT_EQ(get_setting(store, "s", "big"), SettingValue(std::numeric_limits<double>::infinity()));
  save_settings(store);
  EXPECT_NE(read_text(path).find("\"big\": null,"), std::string::npos);
  store = load_settings(path);
  EXPECT_EQ(store.sections, one("s", {{"m", 2.0}}));
}

// A malformed file, a missing file and a directory all give empty sections but keep the path they
// were asked for. Loading with no path gives a store with no path.
TEST(SettingsStore, UnreadableFilesGiveAnEmptyStoreWithThePath) {
  TempDir dir;
  const auto bad = dir.path / "bad.json";
  write_file(bad, R"({"s":{"k":1},})");
  for (const auto& path : {bad, dir.path / "missing.json", dir.path}) {
    const SettingsStore store = load_settings(path);
    EXPECT_EQ(store.path, path);
    EXPECT_TRUE(store.sections.empty()) << path;
  }
  const SettingsStore none = load_settings(std::nullopt);
  EXPECT_FALSE(none.path);
  EXPECT_TRUE(none.sections.empty());
}

// A soft file-size limit of 8 bytes makes any write past 8 bytes fail. SIGXFSZ, whose default
// action ends the process, is ignored so the write returns an error instead. The file must still
// hold old_text afterwards, while the store keeps the new value in memory.
TEST(SettingsStore, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const auto path = dir.path / "flash_save.json";
  const std::string old_text = R"({"stats":{"datarecord":"best"}})";
  write_file(path, old_text);
  SettingsStore store;
  store.path = path;
  set_setting(store, "stats", "datarecord", std::string("lost?"));
  // A file size limit makes the write fail part-way, as a full disk does.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  save_settings(store);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The old limit and handler are restored before the checks, so read_text and later tests run
  // unrestricted.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_text(path), old_text);
  EXPECT_EQ(get_setting_string(store, "stats", "datarecord"), "lost?");
}

// The working directory is switched to an empty temp dir, so any file written to a relative path
// would show up there. It is restored before checking that the directory is still empty.
TEST(SettingsStore, WithoutAPathNothingIsWritten) {
  TempDir dir;
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  SettingsStore store;
  set_setting(store, "s", "k", 1.0);
  save_settings(store);
  std::filesystem::current_path(old_cwd);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace
}  // namespace velmora
