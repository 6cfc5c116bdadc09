/*
 * Tests how the game's SWF and its save folder are chosen: where saves live (an empty portable
 * marker beside the executable, else the documents folder), which files become SWF candidates and
 * in what order, and how a candidate is accepted, either by a stored size-and-mtime stamp or by
 * its CRC-32 matching an expected constant. Every test builds real files in a temporary folder and
 * pins modification times, so stamps come out fixed. Each run calls select_swf and then
 * write_back_accepted on the same store, and that store records the stamp a later run accepts by.
 * A GF(2) solver forces a chosen CRC-32 so the zero-constant rule can be tested.
 */
#include "main/swf_select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_file;

// "123456789" is the standard CRC-32 check input.
constexpr std::string_view CHECK_BYTES = "123456789";
// Every file holding CHECK_BYTES is nine bytes long, which is why stamps below begin with "9:".
constexpr uint32_t CHECK_CRC = 0xCBF43926;

// Both access and modification time are set to whole seconds; a failed ASSERT here returns only
// from this helper, not from the calling test.
void set_mtime(const fs::path& path, int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Without the marker the documents folder decides, and with neither a marker nor a documents
// folder there is no save folder at all.
TEST(SaveDir, PortableMarkerOrDocuments) {
  TempDir dir;
  const fs::path exe = dir.path / "exe";
  const fs::path docs = dir.path / "docs";
  fs::create_directories(exe);
  EXPECT_EQ(find_save_dir(exe, docs), docs / "My Games" / "Velmora");
  EXPECT_EQ(find_save_dir(exe, std::nullopt), std::nullopt);
  EXPECT_EQ(find_save_dir(std::nullopt, docs), docs / "My Games" / "Velmora");
  // A folder named like the marker does not count.
  fs::create_directory(exe / "portable.txt");
  EXPECT_EQ(find_save_dir(exe, docs), docs / "My Games" / "Velmora");
  fs::remove(exe / "portable.txt");
  // An empty regular file is enough to count as the marker, and it wins even when no documents
  // folder is known.
  write_file(exe / "portable.txt", "");
  EXPECT_EQ(find_save_dir(exe, docs), exe / "saves");
  EXPECT_EQ(find_save_dir(exe, std::nullopt), exe / "saves");
  EXPECT_EQ(settings_path_in(exe / "saves"), exe / "saves" / "flash_save.json");
  EXPECT_EQ(settings_path_in(std::nullopt), std::nullopt);
}

// The expected list shows the rule: the extension matches case-insensitively, ".swf" alone is left
// out while "..swf" is kept, a directory is still listed by name, and order is byte order, so
// uppercase sorts before lowercase.
TEST(SwfFilesIn, ExtensionRuleAndSortedOrder) {
  TempDir dir;
  for (const char* name : {"b.Swf", "GAME.SWF", "a.swf", "x.swf2", ".swf", "swf", "a.sw", "..swf",
                           "noext", "c.swf.txt"}) {
    write_file(dir.path / name, "x");
  }
  fs::create_directory(dir.path / "dir.swf");
  const std::vector<fs::path> expected = {dir.path / "..swf", dir.path / "GAME.SWF",
                                          dir.path / "a.swf", dir.path / "b.Swf",
                                          dir.path / "dir.swf"};
  EXPECT_EQ(swf_files_in(dir.path), expected);
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(swf_files_in(dir.path / "missing").empty());
}

TEST(SwfCandidates, ConfiguredPathThenExecutableFolder) {
  TempDir dir;
  const fs::path exe = dir.path / "exe";
  const fs::path abs = dir.path / "elsewhere";
  write_file(exe / "a.swf", "a");
  write_file(exe / "b.swf", "b");
  write_file(exe / "cfg" / "c.swf", "c");
  write_file(abs / "d.swf", "d");
  fs::create_directory(exe / "folder.swf");  // listed, then dropped as not a file

  struct Case {
    std::optional<SettingValue> path;
    std::vector<fs::path> expected;
  };
  const std::vector<fs::path> both = {exe / "a.swf", exe / "b.swf"};
  // A relative configured path is resolved against the executable folder and may name a file or a
  // folder; its entries come first. A missing, empty or non-string value falls back to the
  // executable folder alone.
  const Case cases[] = {
      {std::nullopt, both},
      {std::string("cfg"), {exe / "cfg" / "c.swf", exe / "a.swf", exe / "b.swf"}},
      {abs.string(), {abs / "d.swf", exe / "a.swf", exe / "b.swf"}},
      {std::string("cfg/c.swf"), {exe / "cfg" / "c.swf", exe / "a.swf", exe / "b.swf"}},
      {(abs / "d.swf").string(), {abs / "d.swf", exe / "a.swf", exe / "b.swf"}},
      {std::string("missing.swf"), both},
      {std::string(""), both},
      {5.0, both},
      // Adjacent duplicates fold, also when spelt with "." or a doubled separator.
      {std::string("a.swf"), both},
      {std::string(".//a.swf"), {exe / ".//a.swf", exe / "b.swf"}},
      // Apart, both stay.
      {std::string("b.swf"), {exe / "b.swf", exe / "a.swf", exe / "b.swf"}},
  };
  for (const auto& c : cases) {
    // A fresh store per case, so no setting from one case reaches the next.
    SettingsStore store;
    if (c.path) set_setting(store, "assets", "path", *c.path);
    EXPECT_EQ(find_swf_candidates(store, exe), c.expected)
        << (c.path && std::holds_alternative<std::string>(*c.path) ? std::get<std::string>(*c.path)
                                                                   : std::string("(no string)"));
  }
}

TEST(SwfCandidates, WithoutAnExecutableFolderThePathIsUsedUnchanged) {
  TempDir dir;
  write_file(dir.path / "d.swf", "d");
  SettingsStore store;
  // With no setting and no executable folder there is nowhere to look.
  EXPECT_TRUE(find_swf_candidates(store, std::nullopt).empty());
  set_setting(store, "assets", "path", dir.path.string());
  EXPECT_EQ(find_swf_candidates(store, std::nullopt), std::vector<fs::path>{dir.path / "d.swf"});
}

TEST(SwfStamp, SizeColonSeconds) {
  TempDir dir;
  const fs::path file = dir.path / "g.swf";
  write_file(file, CHECK_BYTES);
  set_mtime(file, 1700000000);
  // Size, a colon, then mtime in seconds: 9 bytes at 1700000000 gives "9:1700000000".
  EXPECT_EQ(swf_stamp(file), "9:1700000000");
  set_mtime(file, -100);  // before 1970
  // A time before 1970 is written as 0 rather than negative, and a missing file as "0:0".
  EXPECT_EQ(swf_stamp(file), "9:0");
  EXPECT_EQ(swf_stamp(dir.path / "missing"), "0:0");
}

TEST(SwfMessages, Texts) {
  // The CRC is printed as eight uppercase hex digits, zero-padded: 0xABCD becomes 0000ABCD.
  EXPECT_EQ(wrong_version_text(0xABCD),
            "No SWF found is the expected version (CRC32 0000ABCD).\n\n"
            "This port needs the original VELMORA!! 1.10.");
  EXPECT_EQ(path_hint_text("First.", fs::path("/x/saves/flash_save.json")),
            "First.\n\nIts path can also be set in \"assets\" > \"path\" of "
            "/x/saves/flash_save.json.");
  // Without a settings path the placeholder stays empty, space and all.
  EXPECT_EQ(path_hint_text("First.", std::nullopt),
            "First.\n\nIts path can also be set in \"assets\" > \"path\" of .");
}

TEST(SelectSwf, MessagesWhenNothingIsAccepted) {
  TempDir dir;
  const fs::path wrong = dir.path / "wrong.swf";
  write_file(wrong, "not it");
  SettingsStore store;
  store.path = dir.path / "flash_save.json";
  const std::string hint =
      "\n\nIts path can also be set in \"assets\" > \"path\" of " + store.path->string() + ".";

  // With no candidates the not-found text is used, followed by the hint naming the store's path.
  auto result = select_swf({}, store, CHECK_CRC);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), std::string(NOT_FOUND_TEXT) + hint);

  // A candidate that cannot be read still makes it "the wrong version".
  for (const auto& candidates :
       {std::vector<fs::path>{wrong}, std::vector<fs::path>{dir.path / "gone.swf"}}) {
    result = select_swf(candidates, store, CHECK_CRC);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), wrong_version_text(CHECK_CRC) + hint);
  }

  // The CRC-32 of no bytes is 0, which must not accept an empty file against a zero constant.
  const fs::path empty = dir.path / "empty.swf";
  write_file(empty, "");
  EXPECT_TRUE(std::holds_alternative<std::string>(select_swf({empty}, store, 0)));
}

TEST(SelectSwf, FirstAcceptedCandidateWins) {
  TempDir dir;
  const fs::path wrong = dir.path / "a.swf";
  const fs::path right = dir.path / "b.swf";
  const fs::path also_right = dir.path / "c.swf";
  write_file(wrong, "12345678X");
  write_file(right, CHECK_BYTES);
  write_file(also_right, CHECK_BYTES);
  SettingsStore store;
  // The missing file is skipped and the wrong one refused, and of the two right files the earlier
  // wins; the returned bytes are the file's content and the stamp is the one swf_stamp gives for
  // it.
  const auto result =
      select_swf({dir.path / "gone.swf", wrong, right, also_right}, store, CHECK_CRC);
  ASSERT_TRUE(std::holds_alternative<AcceptedSwf>(result));
  const auto& accepted = std::get<AcceptedSwf>(result);
  EXPECT_EQ(accepted.path, right);
  EXPECT_EQ(std::string(accepted.bytes.begin(), accepted.bytes.end()), CHECK_BYTES);
  EXPECT_EQ(accepted.stamp, swf_stamp(right));
}

TEST(SelectSwf, StampThenChecksumAcrossRuns) {
  TempDir dir;
  const fs::path swf = dir.path / "game.swf";
  const fs::path settings_path = dir.path / "saves" / "flash_save.json";
  write_file(swf, CHECK_BYTES);
  set_mtime(swf, 1700000000);
  const uint32_t OTHER_CRC = 0x12345678;

  // First run: accepted by the checksum; the file and its folder are created.
  SettingsStore store = load_settings(settings_path);
  auto result = select_swf({swf}, store, CHECK_CRC);
  ASSERT_TRUE(std::holds_alternative<AcceptedSwf>(result));
  // No path setting existed, so the write-back stores it as the empty string next to the stamp.
  EXPECT_TRUE(write_back_accepted(store, std::get<AcceptedSwf>(result).stamp));
  const std::string first_file = read_text(settings_path);
  EXPECT_EQ(first_file,
            "{\n  \"assets\": {\n    \"checked\": \"9:1700000000\",\n    \"path\": \"\"\n  }\n}\n");

  // Second run: the stamp alone accepts it (a checksum would fail here); nothing is written.
  store = load_settings(settings_path);
  result = select_swf({swf}, store, OTHER_CRC);
  ASSERT_TRUE(std::holds_alternative<AcceptedSwf>(result));
  // The settings file is removed first so that any write would be seen, then put back for the
  // third run.
  fs::remove(settings_path);
  EXPECT_FALSE(write_back_accepted(store, std::get<AcceptedSwf>(result).stamp));
  EXPECT_FALSE(fs::exists(settings_path));
  write_file(settings_path, first_file);

  // Touched: the stamp no longer matches, so only the right checksum accepts it.
  set_mtime(swf, 1700000100);
  store = load_settings(settings_path);
  // The stored stamp now names the old mtime, so the wrong checksum is refused.
  EXPECT_TRUE(std::holds_alternative<std::string>(select_swf({swf}, store, OTHER_CRC)));
  result = select_swf({swf}, store, CHECK_CRC);
  ASSERT_TRUE(std::holds_alternative<AcceptedSwf>(result));
  EXPECT_TRUE(write_back_accepted(store, std::get<AcceptedSwf>(result).stamp));
  // The write-back replaced the stored stamp with one holding the new mtime.
  EXPECT_EQ(get_setting_string(load_settings(settings_path), "assets", "checked"), "9:1700000100");
}

// Four bytes that, appended to text, give the whole the CRC-32 target: the CRC is affine in the
// appended bits, so one solve of 32 equations over GF(2) finds them.
std::string with_forced_crc(std::string text, uint32_t target) {
  // The tail goes in as four bytes, low byte first, after the text.
  const auto crc_with = [&](uint32_t tail) {
    std::string whole = text;
    for (int i = 0; i < 4; ++i) whole += static_cast<char>((tail >> (8 * i)) & 0xFF);
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(whole.data()), static_cast<uInt>(whole.size())));
  };
  // Since the CRC is affine in the tail, flipping tail bit j flips exactly the bits of crc_with(1
  // << j) ^ base, whatever the rest of the tail holds.
  const uint32_t base = crc_with(0);
  // Row i: which tail bits flip CRC bit i, and (bit 32) whether bit i must flip.
  uint64_t rows[32] = {};
  for (int j = 0; j < 32; ++j) {
    const uint32_t column = crc_with(uint32_t{1} << j) ^ base;
    for (int i = 0; i < 32; ++i) rows[i] |= uint64_t{(column >> i) & 1} << j;
  }
  // Bit 32 of each row is the right-hand side: the CRC bits that must change to go from base to
  // target.
  for (int i = 0; i < 32; ++i) rows[i] |= uint64_t{((base ^ target) >> i) & 1} << 32;
  // Gauss-Jordan elimination over GF(2): find a row with bit j set, swap it into place, then clear
  // bit j from every other row by XOR.
  for (int j = 0; j < 32; ++j) {
    int pivot = j;
    while (pivot < 32 && ((rows[pivot] >> j) & 1) == 0) ++pivot;
    EXPECT_LT(pivot, 32);
    // A column without a pivot means no tail solves the system; the failure is recorded and the
    // text comes back with no tail.
    if (pivot == 32) return text;
    std::swap(rows[j], rows[pivot]);
    for (int i = 0; i < 32; ++i) {
      if (i != j && ((rows[i] >> j) & 1)) rows[i] ^= rows[j];
    }
  }
  // Fully reduced, row j stands for tail bit j alone, so its bit 32 is that bit's value.
  uint32_t tail = 0;
  for (int j = 0; j < 32; ++j) tail |= static_cast<uint32_t>((rows[j] >> 32) & 1) << j;
  // Appended in the same byte order crc_with used, so the whole has the target CRC.
  for (int i = 0; i < 4; ++i) text += static_cast<char>((tail >> (8 * i)) & 0xFF);
  return text;
}

// Without the release's checksum in the build (0, the default) a file forced to CRC-32 0 is
// still refused; only the stored stamp accepts it.
TEST(SelectSwf, ZeroChecksumAcceptsOnlyByStamp) {
  TempDir dir;
  const fs::path swf = dir.path / "forged.swf";
  const std::string forged = with_forced_crc("FWS not the release", 0);
  ASSERT_EQ(
      crc32(0, reinterpret_cast<const Bytef*>(forged.data()), static_cast<uInt>(forged.size())),
      0u);
  write_file(swf, forged);
  SettingsStore store;
  // Although the file's CRC-32 equals the constant 0, a zero constant accepts nothing by checksum.
  EXPECT_TRUE(std::holds_alternative<std::string>(select_swf({swf}, store, 0)));
  // Storing the file's own stamp is what makes the second call accept it.
  set_setting(store, "assets", "checked", swf_stamp(swf));
  const auto result = select_swf({swf}, store, 0);
  ASSERT_TRUE(std::holds_alternative<AcceptedSwf>(result));
  EXPECT_EQ(std::get<AcceptedSwf>(result).path, swf);
  // A non-zero checksum still accepts by itself.
  const std::string other = with_forced_crc("FWS another", 0x0BADF00D);
  write_file(swf, other);
  // A store with no stamp, so the non-zero checksum alone decides.
  EXPECT_TRUE(std::holds_alternative<AcceptedSwf>(select_swf({swf}, SettingsStore{}, 0x0BADF00D)));
}

TEST(WriteBack, KeepsThePathValueOrStoresTheEmptyString) {
  TempDir dir;
  const fs::path settings_path = dir.path / "flash_save.json";
  struct Case {
    std::optional<SettingValue> path;
    std::optional<std::string> checked;
    bool writes;
    SettingValue path_after;
  };
  // A write happens when the stored stamp differs from the new one or the path is absent; a string
  // path survives a write, a number path is replaced by the empty string.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, std::string("")},
      {std::nullopt, std::string("1:2"), true, std::string("")},  // path absent: written
      {std::string("games"), std::string("1:2"), false, std::string("games")},
      {std::string("games"), std::string("9:9"), true, std::string("games")},
      {5.0, std::string("1:2"), false, 5.0},  // a number stays while nothing is written
      {5.0, std::string("9:9"), true, std::string("")},
  };
  for (const auto& c : cases) {
    // Removed before each case so that fs::exists reflects only this case's write.
    fs::remove(settings_path);
    SettingsStore store;
    store.path = settings_path;
    if (c.path) set_setting(store, "assets", "path", *c.path);
    if (c.checked) set_setting(store, "assets", "checked", *c.checked);
    EXPECT_EQ(write_back_accepted(store, "1:2"), c.writes);
    EXPECT_EQ(fs::exists(settings_path), c.writes);
    EXPECT_EQ(get_setting(store, "assets", "path"), c.path_after);
    // Whether written or not, the store ends up holding the new stamp.
    EXPECT_EQ(get_setting_string(store, "assets", "checked"), "1:2");
  }
}

}  // namespace
}  // namespace velmora
