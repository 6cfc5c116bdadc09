// Every harness's seeds and every input a fuzzer ever found against it, replayed through the
// same target functions in the ordinary test build (the sanitizer build turns a relapse into a
// failure too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/fuzz_targets.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const fs::path FUZZ_DIR = fs::path(VELMORA_TEST_DATA_DIR) / ".." / ".." / "fuzz";

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The inputs of one folder; none when the folder does not exist.
std::vector<fs::path> inputs_in(const fs::path& folder) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // .gitkeep and the like hold folders in place; they are no inputs.
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
      paths.push_back(entry.path());
    }
  }
  return paths;
}

TEST(FuzzReplay, EveryHarnessHasATargetAndSeeds) {
  std::set<std::string> harnesses;
  for (const auto& entry : fs::directory_iterator(FUZZ_DIR)) {
    if (entry.path().extension() == ".cpp") harnesses.insert(entry.path().stem().string());
  }
  std::set<std::string> targets;
  for (const test::FuzzTarget& target : test::fuzz_targets()) {
    targets.insert(target.name);
    EXPECT_FALSE(inputs_in(FUZZ_DIR / "corpus" / target.name).empty())
        << "no seeds for " << target.name;
  }
  EXPECT_EQ(harnesses, targets);
}

TEST(FuzzReplay, SeedsAndRegressionsKeepEveryProperty) {
  for (const test::FuzzTarget& target : test::fuzz_targets()) {
    for (const char* kind : {"corpus", "regressions"}) {
      for (const fs::path& path : inputs_in(FUZZ_DIR / kind / target.name)) {
        const test::FuzzFault fault = target.run(read_bytes(path));
        EXPECT_FALSE(fault) << path << ": " << fault.value_or("");
      }
    }
  }
}

}  // namespace
}  // namespace velmora
