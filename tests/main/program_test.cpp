#include "main/program.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "main/swf_select.h"
#include "support/swf_builder.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;
using test::write_file;

uint32_t crc_of(const Bytes& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct PortableFolder {
  TempDir dir;
  fs::path exe() const { return dir.path / "exe"; }
  fs::path settings() const { return exe() / "saves" / "flash_save.json"; }
  PortableFolder() { write_file(exe() / "portable.txt", ""); }
  StartInputs inputs(uint32_t crc) const { return {exe(), dir.path / "docs", crc}; }
};

TEST(LoadAcceptedSwf, AcceptsOpensAndReadsTheHeader) {
  PortableFolder folder;
  const Bytes swf = test::cws(test::concat(
      {test::header_body(550 * 20, 400 * 20, 0x1E00), test::show_frame(), test::end_tag()}));
  write_file(folder.exe() / "game.swf", swf);

  auto result = load_accepted_swf(folder.inputs(crc_of(swf)));
  ASSERT_TRUE(std::holds_alternative<LoadedSwf>(result)) << std::get<std::string>(result);
  const auto& loaded = std::get<LoadedSwf>(result);
  EXPECT_EQ(loaded.header.width, 550.0f);
  EXPECT_EQ(loaded.header.height, 400.0f);
  EXPECT_EQ(loaded.header.frame_rate, 30.0f);
  // The tag stream: ShowFrame then End, right after the frame count.
  const Bytes tags(loaded.body.begin() + static_cast<long>(loaded.header.tag_offset),
                   loaded.body.end());
  EXPECT_EQ(tags, test::concat({test::show_frame(), test::end_tag()}));
  EXPECT_EQ(loaded.settings.path, folder.settings());
  EXPECT_EQ(get_setting_string(loaded.settings, "assets", "checked"),
            swf_stamp(folder.exe() / "game.swf"));
  EXPECT_EQ(get_setting_string(load_settings(folder.settings()), "assets", "checked"),
            swf_stamp(folder.exe() / "game.swf"));
}

TEST(LoadAcceptedSwf, ContainerAndHeaderErrorsComeWithoutTheHint) {
  struct Case {
    Bytes file;
    std::string message;
  };
  const Case cases[] = {
      {{'C', 'W', 'S', 10, 8, 0, 0, 0}, "unreadable SWF (zlib)"},
      {{'F', 'W', 'S', 10, 8, 0, 0, 0}, "unreadable SWF header"},
      {{'Z', 'W', 'S', 13, 8, 0, 0, 0, 0, 0}, "not a SWF file"},
  };
  for (const auto& c : cases) {
    PortableFolder folder;
    write_file(folder.exe() / "game.swf", c.file);
    const auto result = load_accepted_swf(folder.inputs(crc_of(c.file)));
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.message);
    // The stamp was written before the container failed.
    EXPECT_EQ(get_setting_string(load_settings(folder.settings()), "assets", "checked"),
              swf_stamp(folder.exe() / "game.swf"));
  }
}

// The sanitizers reserve far more address space than they map, and abort on an allocation they
// cannot make instead of failing it: a limit on the address space is no test under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The address space the process has mapped, in bytes.
uint64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
  }
  return 0;
}

// Runs `step` in a child process that can map only `headroom` bytes more than it already has, as
// on a machine whose memory is nearly gone. What the step returned, or how the child ended when it
// did not return.
std::string in_child_with_headroom(uint64_t headroom, const std::function<std::string()>& step) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    close(out[0]);
    const rlim_t limit = address_space_in_use() + headroom;
    const rlimit rl{limit, limit};
    std::string result = "no limit set";
    // Nothing may leave the child: the test framework above would go on running in it.
    try {
      if (setrlimit(RLIMIT_AS, &rl) == 0) result = step();
    } catch (const std::exception& e) {
      result = std::string("threw ") + e.what();
    } catch (...) {
      result = "threw";
    }
    for (size_t done = 0; done < result.size();) {
      const ssize_t n = write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
  return result;
}

// A CWS file of `zeros` zero bytes with `length` in its length field, deflated a slice at a time
// so that the body is never held whole.
Bytes cws_of_zeros(size_t zeros, uint32_t length) {
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  const Bytes slice(size_t{1} << 20, 0);
  Bytes file = test::BitWriter{}.u8('C').u8('W').u8('S').u8(10).u32(length).finish();
  uint8_t buffer[1 << 16];
  for (size_t left = zeros;;) {
    const size_t now = std::min(left, slice.size());
    left -= now;
    z.next_in = const_cast<uint8_t*>(slice.data());
    z.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      file.insert(file.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return file;
}

// A length field of GiBs is only a hint: where that much cannot be reserved the body still loads
// through storage that grows with the stream, and a body too large for the memory there is ends
// start-up with its message instead of aborting the process.
TEST(LoadAcceptedSwf, UnderAnAddressSpaceLimitLoadsWhatFitsAndNamesWhatDoesNot) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers need their address space";
  constexpr uint64_t HEADROOM = uint64_t{64} << 20;
  // A stream of 4 MiB could inflate to more than 4 GiB, so the stated size is what is reserved.
  const Bytes body =
      test::concat({test::header_body(550 * 20, 400 * 20), test::incompressible(size_t{4} << 20)});
  const Bytes packed = test::cws(body);
  const Bytes packed_zeros = cws_of_zeros(size_t{2} * HEADROOM, 0);  // twice what the child can map
  auto stated = [](Bytes file, uint32_t length) {
    for (int k = 0; k < 4; ++k) file[4 + k] = static_cast<uint8_t>(length >> (8 * k));
    return file;
  };
  struct Case {
    const char* name;
    Bytes file;
    std::string outcome;
  };
  const Case cases[] = {
      {"4 GiB stated", stated(packed, 0xFFFF'FFFF), "loaded"},
      {"3 GiB stated", stated(packed, 0xC000'0000), "loaded"},
      {"2 GiB stated", stated(packed, 0x8000'0000), "loaded"},
      {"too large, 4 GiB stated", stated(packed_zeros, 0xFFFF'FFFF),
       "not enough memory to open the SWF"},
      {"too large, understated", stated(packed_zeros, 9), "not enough memory to open the SWF"},
  };
  for (const auto& c : cases) {
    PortableFolder folder;
    write_file(folder.exe() / "game.swf", c.file);
    const StartInputs inputs = folder.inputs(crc_of(c.file));
    const std::string outcome = in_child_with_headroom(HEADROOM, [&]() -> std::string {
      auto result = load_accepted_swf(inputs);
      if (auto* message = std::get_if<std::string>(&result)) return *message;
      const SwfBody& loaded = std::get<LoadedSwf>(result).body;
      return std::equal(loaded.begin(), loaded.end(), body.begin(), body.end())
                 ? "loaded"
                 : "loaded another body";
    });
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

TEST(LoadAcceptedSwf, WithoutAnySaveFolderNothingIsWritten) {
  TempDir dir;
  const Bytes swf = test::movie(10, 10, {test::end_tag()});
  write_file(dir.path / "game.swf", swf);
  auto result = load_accepted_swf({dir.path, std::nullopt, crc_of(swf)});
  ASSERT_TRUE(std::holds_alternative<LoadedSwf>(result));
  EXPECT_FALSE(std::get<LoadedSwf>(result).settings.path);
  EXPECT_FALSE(fs::exists(dir.path / "saves"));

  result = load_accepted_swf({dir.path, std::nullopt, crc_of(swf) ^ 1});
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result),
            wrong_version_text(crc_of(swf) ^ 1) +
                "\n\nIts path can also be set in \"assets\" > \"path\" of .");
}

}  // namespace
}  // namespace velmora
