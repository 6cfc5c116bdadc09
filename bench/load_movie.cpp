// Loading a large synthetic movie: zlib's inflate of the compressed tag data against the tag
// walk of the inflated bytes, and the memory the resulting Movie holds against the tag bytes;
// then the program's own container reading and load of the movie's file in a fresh process.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "keep_heap.h"
#include "main/load_movie.h"
#include "main/swf_container.h"
#include "platform/files.h"
#include "support/fresh_process.h"
#include "support/movie_data.h"
#include "support/swf_builder.h"
#include "support/temp_dir.h"
#include "swf/movie.h"

namespace velmora {
namespace {

using bench::Mix;
using bench::TIMELINES_ONLY;
using bench::WHOLE_MOVIE;
using test::Bytes;

struct MovieData {
  Bytes tags;
  Bytes packed;  // the tags as one zlib stream
};

// Built on first use: the 4x movie alone is 75 MB of tags.
const MovieData& movie_data(int64_t mix, int64_t scale) {
  static std::map<std::pair<int64_t, int64_t>, MovieData> cache;
  auto [it, added] = cache.try_emplace({mix, scale});
  if (added) {
    it->second.tags = bench::make_tag_data(static_cast<Mix>(mix), static_cast<unsigned>(scale));
    it->second.packed = test::zlib_compress(it->second.tags);
  }
  return it->second;
}

const Bytes& tag_data(int64_t mix, int64_t scale) {
  return movie_data(mix, scale).tags;
}

const Bytes& compressed(int64_t mix, int64_t scale) {
  return movie_data(mix, scale).packed;
}

void BM_InflateTags(benchmark::State& state) {
  const Bytes& data = tag_data(state.range(0), state.range(1));
  const Bytes& packed = compressed(state.range(0), state.range(1));
  Bytes out(data.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["tag_MB"] = static_cast<double>(data.size()) / 1e6;
  state.counters["compressed_MB"] = static_cast<double>(packed.size()) / 1e6;
}

void BM_ParseTags(benchmark::State& state) {
  const Bytes& data = tag_data(state.range(0), state.range(1));
  int64_t held_bytes = 0;
  int64_t mapped_bytes = 0;
  for (auto _ : state) {
    {
      Movie movie;
      auto result = parse_tags(movie, data);
      if (!std::holds_alternative<SpriteDefinition>(result)) {
        state.SkipWithError(std::get<LoadError>(result).message.c_str());
        break;
      }
      movie.main_timeline = std::move(std::get<SpriteDefinition>(result));
      held_bytes = static_cast<int64_t>(movie_bytes(movie));
      mapped_bytes = static_cast<int64_t>(movie.arena->bytes_mapped());
      benchmark::DoNotOptimize(movie.dictionary.entries.size());
      state.PauseTiming();  // the Movie's release is not part of the load
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["tag_MB"] = static_cast<double>(data.size()) / 1e6;
  state.counters["movie_MB"] = static_cast<double>(held_bytes) / 1e6;
  state.counters["arena_mapped_MB"] = static_cast<double>(mapped_bytes) / 1e6;
  state.counters["movie_per_tag_byte"] =
      static_cast<double>(held_bytes) / static_cast<double>(data.size());
}

constexpr std::string_view FRESH_LOAD = "--fresh-load";

// The whole movie of that scale as a CWS file in a folder of its own, written on first use.
const std::filesystem::path& movie_file(int64_t scale) {
  static std::map<int64_t, std::pair<test::TempDir, std::filesystem::path>> files;
  auto [it, added] = files.try_emplace(scale);
  if (added) {
    it->second.second = it->second.first.path / "movie.swf";
    test::write_file(it->second.second, bench::make_compressed_swf(tag_data(WHOLE_MOVIE, scale)));
  }
  return it->second.second;
}

// The child: reads the file and opens its container as start-up does, and with "parse" loads the
// Movie too; reports the monotonic moments it reached each step.
int run_fresh_load(std::string_view what, const char* path) {
  const double started = bench::monotonic_seconds();
  auto file = read_file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const double read = bench::monotonic_seconds();
  auto body = open_swf_container(*file);
  if (auto* error = std::get_if<LoadError>(&body)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 1;
  }
  *file = {};  // as start-up drops the file once it is inflated
  const double inflated = bench::monotonic_seconds();
  double parsed = inflated;
  if (what == "parse") {
    const auto& bytes = std::get<SwfBody>(body);
    auto header = read_swf_header(bytes);
    if (auto* error = std::get_if<LoadError>(&header)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return 1;
    }
    const SwfHeader& h = std::get<SwfHeader>(header);
    auto movie = load_movie(std::span<const uint8_t>(bytes).subspan(h.tag_offset), h.width,
                            h.height, h.frame_rate, SWF_BODY_PADDING);
    if (auto* error = std::get_if<LoadError>(&movie)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return 1;
    }
    parsed = bench::monotonic_seconds();
    benchmark::DoNotOptimize(std::get<std::shared_ptr<const Movie>>(movie).get());
  }
  const double moments[] = {started, read, inflated, parsed};
  return bench::write_child_report(moments) ? 0 : 1;
}

struct FreshLoad {
  double read = 0;
  double inflate = 0;
  double parse = 0;
};

std::variant<FreshLoad, std::string> fresh_load(const std::string& what,
                                                const std::filesystem::path& file) {
  const std::string args[] = {std::string(FRESH_LOAD), what, file.string()};
  bench::ChildReport report = bench::run_child(args);
  if (!report.error.empty()) return report.error;
  if (report.values.size() != 4) return std::string("the child reported nothing");
  const std::vector<double>& m = report.values;
  return FreshLoad{m[1] - m[0], m[2] - m[1], m[3] - m[2]};
}

// One child reads and inflates the file, the next reads, inflates and parses it: the load at a
// real start, against zlib's share of it.
void BM_FreshLoad(benchmark::State& state) {
  const std::filesystem::path& file = movie_file(state.range(0));
  // Unmeasured: the file into the page cache, the program's pages into memory.
  for (const char* what : {"inflate", "parse"}) {
    const auto warm = fresh_load(what, file);
    if (const auto* error = std::get_if<std::string>(&warm)) {
      state.SkipWithError(error->c_str());
      return;
    }
  }
  FreshLoad inflate_only;
  FreshLoad with_parse;
  for (auto _ : state) {
    auto a = fresh_load("inflate", file);
    auto b = fresh_load("parse", file);
    for (auto* result : {&a, &b}) {
      if (auto* error = std::get_if<std::string>(result)) {
        state.SkipWithError(error->c_str());
        return;
      }
    }
    const FreshLoad& fa = std::get<FreshLoad>(a);
    const FreshLoad& fb = std::get<FreshLoad>(b);
    inflate_only.read += fa.read;
    inflate_only.inflate += fa.inflate;
    with_parse.inflate += fb.inflate;
    with_parse.parse += fb.parse;
  }
  const auto per_sample_ms = [](double seconds) {
    return benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
  };
  state.counters["read_ms"] = per_sample_ms(inflate_only.read);
  state.counters["inflate_ms"] = per_sample_ms(inflate_only.inflate);
  state.counters["parse_ms"] = per_sample_ms(with_parse.parse);
  state.counters["inflate_parse_ms"] = per_sample_ms(with_parse.inflate + with_parse.parse);
  state.counters["fresh_ratio"] = (with_parse.inflate + with_parse.parse) / inflate_only.inflate;
  state.counters["tag_MB"] =
      static_cast<double>(tag_data(WHOLE_MOVIE, state.range(0)).size()) / 1e6;
}

BENCHMARK(BM_InflateTags)
    ->Args({WHOLE_MOVIE, 1})
    ->Args({TIMELINES_ONLY, 1})
    ->Args({WHOLE_MOVIE, 4})
    ->ArgNames({"mix", "scale"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTags)
    ->Args({WHOLE_MOVIE, 1})
    ->Args({TIMELINES_ONLY, 1})
    ->Args({WHOLE_MOVIE, 4})
    ->ArgNames({"mix", "scale"})
    ->Unit(benchmark::kMillisecond);
// Each iteration is two child processes; the parent only waits, so its clock is the wall clock.
BENCHMARK(BM_FreshLoad)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("scale")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  // A child loads as the program does; only the warm benchmarks keep freed memory, so that each
  // parse reuses the pages of the last instead of faulting in new ones.
  if (argc == 4 && argv[1] == velmora::FRESH_LOAD) return velmora::run_fresh_load(argv[2], argv[3]);
  velmora::bench::keep_freed_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
