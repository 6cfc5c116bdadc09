/*
 * Exercises the platform file helpers on real temporary folders: finding the documents folder from
 * a home's user-dirs text or the Documents fallback, stat, listing, reading, and replace_file's
 * whole-file save. The save tests check that links are followed and kept, permission bits survive,
 * no temporary name is left behind, and a write cut short leaves the old contents. Tests that
 * change process-wide state (umask, RLIMIT_FSIZE, the SIGXFSZ handler) put it back straight after
 * the call under test, before checking its result.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <ctime>

#include "support/address_space.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

TEST(UserDirs, DocumentsEntry) {
  const fs::path home = "/home/pat";
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  };
  // $HOME counts only as a whole word, an escaped quote stays in the name, leading spaces and
  // comment lines are skipped, and the last matching line wins; a relative, unterminated or
  // commented-out value gives no path.
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home / "Papers"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"",
       home / "My Docs"},
      {"XDG_DOCUMENTS_DIR=\"/data/docs\"\n", fs::path("/data/docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\"\n", home / "a\"b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/first\"\nXDG_DOCUMENTS_DIR=\"$HOME/second\"\n", home / "second"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", std::nullopt},
      {"#XDG_DOCUMENTS_DIR=\"$HOME/off\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_user_dirs_documents(c.text, home), c.expected) << c.text;
  }
}

TEST(UserDirs, DocumentsFolderOfAHome) {
  TempDir home;
  // With no user-dirs file, and later with one that has no documents entry, the fallback is
  // Documents under the home.
  EXPECT_EQ(documents_folder_in(home.path), home.path / "Documents");
  write_file(home.path / ".config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  EXPECT_EQ(documents_folder_in(home.path), home.path / "Documents");
  write_file(home.path / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(documents_folder_in(home.path), home.path / "Dokumente");
}

TEST(Files, StatsListingAndContents) {
  TempDir dir;
  write_file(dir.path / "b.txt", "hello");
  fs::create_directory(dir.path / "a");
  fs::create_symlink(dir.path / "b.txt", dir.path / "link");

  const auto file = file_stat(dir.path / "link");  // links are followed
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->is_regular);
  EXPECT_FALSE(file->is_directory);
  EXPECT_EQ(file->size, 5u);
  const auto folder = file_stat(dir.path / "a");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_directory);
  EXPECT_FALSE(folder->is_regular);
  // A missing path gives no stat instead of an error value.
  EXPECT_FALSE(file_stat(dir.path / "missing"));

  auto names = list_folder(dir.path);
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "b.txt", "link"}));
  // Listing fails both for a missing path and for a regular file.
  EXPECT_FALSE(list_folder(dir.path / "missing"));
  EXPECT_FALSE(list_folder(dir.path / "b.txt"));

  EXPECT_EQ(read_file(dir.path / "b.txt"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_FALSE(read_file(dir.path / "a"));
  EXPECT_FALSE(read_file(dir.path / "missing"));

  EXPECT_TRUE(replace_file(dir.path / "b.txt", "new"));
  EXPECT_EQ(test::read_text(dir.path / "b.txt"), "new");
  // The save does not create a missing parent folder.
  EXPECT_FALSE(replace_file(dir.path / "missing" / "x.txt", "new"));
}

// The names in a folder, sorted: a save must leave no temporary file behind.
std::vector<std::string> names_in(const fs::path& folder) {
  // A failed listing is recorded here, and the empty result then also fails the caller's
  // comparison.
  auto names = list_folder(folder);
  EXPECT_TRUE(names);
  if (!names) return {};
  std::sort(names->begin(), names->end());
  return *names;
}

// A file larger than the memory left is unreadable like any other, not the end of the process:
// a stray SWF of GiBs beside the executable is skipped as a candidate.
TEST(Files, AFileLargerThanTheMemoryLeftIsUnreadable) {
  // The read runs in a child process with a tight memory headroom, which the sanitizers' reserved
  // address space would break.
  if (test::SANITIZED) GTEST_SKIP() << "the sanitizers need their address space";
  TempDir dir;
  const fs::path big = dir.path / "big.swf";
  write_file(big, "FWS");
  fs::resize_file(big, uint64_t{256} << 20);  // sparse: no disk is written
  const fs::path small = dir.path / "small.swf";
  write_file(small, std::string(size_t{1} << 20, 'x'));
  const auto outcome = [](const fs::path& path) {
    // The child gets 64 << 20 bytes (64 MiB) of headroom: the 256 MiB file cannot fit and must
    // read as unreadable, while the 1 MiB file fits and reads in full.
    return test::in_child_with_headroom(uint64_t{64} << 20, [&]() -> std::string {
      const auto bytes = read_file(path);
      return bytes ? std::to_string(bytes->size()) : "unreadable";
    });
  };
  EXPECT_EQ(outcome(big), "unreadable");
  EXPECT_EQ(outcome(small), std::to_string(size_t{1} << 20));
}

TEST(ReplaceFile, WritesThroughASymlinkAndKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir.path / "real");
  write_file(dir.path / "real" / "settings.json", "old");
  // The relative target resolves against the link's own folder, so the save must land in
  // real/settings.json.
  fs::create_symlink("real/settings.json", dir.path / "link.json");
  EXPECT_TRUE(replace_file(dir.path / "link.json", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.json"));
  EXPECT_EQ(test::read_text(dir.path / "real" / "settings.json"), "new");
  // Only the target remains in its folder, so no temporary file was left beside it.
  EXPECT_EQ(names_in(dir.path / "real"), (std::vector<std::string>{"settings.json"}));
  // A chain of links ends at the same file; a dangling link gets its target created.
  fs::create_symlink(dir.path / "link.json", dir.path / "chain.json");
  EXPECT_TRUE(replace_file(dir.path / "chain.json", "newer"));
  EXPECT_EQ(test::read_text(dir.path / "real" / "settings.json"), "newer");
  fs::create_symlink("real/later.json", dir.path / "dangling.json");
  EXPECT_TRUE(replace_file(dir.path / "dangling.json", "made"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.json"));
  EXPECT_EQ(test::read_text(dir.path / "real" / "later.json"), "made");
}

TEST(ReplaceFile, KeepsThePermissionBits) {
  TempDir dir;
  const fs::path file = dir.path / "settings.json";
  // The first mode gives the owner no write bit; the save still succeeds and keeps it.
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read,
                               fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::others_read}) {
    write_file(file, "old");
    fs::permissions(file, mode);
    EXPECT_TRUE(replace_file(file, "new"));
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(test::read_text(file), "new");
    // Restores write access so the next write_file can overwrite the file.
    fs::permissions(file, fs::perms::owner_all);
  }
  // A new file gets what the umask leaves of 0644.
  const mode_t mask = ::umask(027);
  // 0644 with a umask of 027 leaves 0640: owner read and write, group read.
  EXPECT_TRUE(replace_file(dir.path / "fresh.json", "x"));
  ::umask(mask);
  EXPECT_EQ(fs::status(dir.path / "fresh.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplaceFile, ADirectoryNamedLikeAnOldTemporaryIsNoObstacle) {
  TempDir dir;
  const fs::path file = dir.path / "settings.json";
  write_file(file, "old");
  // Directories with names a temporary file might take; two saves in a row show neither blocks the
  // save, and both are left in place.
  fs::create_directory(dir.path / "settings.json.tmp");
  fs::create_directory(dir.path / "settings.json.XXXXXX");
  EXPECT_TRUE(replace_file(file, "new"));
  EXPECT_TRUE(replace_file(file, "newer"));
  EXPECT_EQ(test::read_text(file), "newer");
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"settings.json", "settings.json.XXXXXX",
                                                          "settings.json.tmp"}));
}

// A file size limit makes the write fail part-way, as a full disk does.
TEST(ReplaceFile, AFailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const fs::path file = dir.path / "settings.json";
  write_file(file, "old and whole");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, writing past the limit makes the write fail instead of ending the
  // process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // An 8-byte limit makes the 4096-byte write fail after at most 8 bytes.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = replace_file(file, std::string(4096, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(test::read_text(file), "old and whole");
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"settings.json"}));
  // A folder that does not exist fails without creating anything.
  EXPECT_FALSE(replace_file(dir.path / "missing" / "x.json", "new"));
  EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

TEST(Files, ExecutableAndClock) {
  const auto exe = executable_path();
  ASSERT_TRUE(exe);
  // The name of this test binary.
  EXPECT_EQ(exe->filename(), "platform_tests");
  // 100-ns units since 1601: the Unix clock plus the 369-year offset.
  const int64_t from_unix =
      (static_cast<int64_t>(std::time(nullptr)) * 10000000) + 116444736000000000;
  // A tolerance of 2e7 units of 100 ns is two seconds.
  EXPECT_NEAR(static_cast<double>(system_time()), static_cast<double>(from_unix), 2e7);
}

}  // namespace
}  // namespace velmora
