// Loading a large synthetic movie: zlib's inflate of the compressed tag data against the tag
// walk of the inflated bytes, and the memory the resulting Movie holds against the tag bytes;
// then the program's own container reading and load of the movie's file in a fresh process,
// against zlib's inflate of the same body in another.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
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

// The CPU time of the whole process, the kernel's share (its page faults) included.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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

// The child: reads the file, then with "zlib" inflates its body with zlib's uncompress into a
// buffer of the size the header states (the reference), or with "load" opens the container and
// loads the Movie as start-up does; reports the monotonic moments it reached each step, the
// process's CPU time at the last three (a figure that other work on the machine does not
// stretch) and its peak resident memory.
int run_fresh_load(std::string_view what, const char* path) {
  const double started = bench::monotonic_seconds();
  auto file = read_file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const double read = bench::monotonic_seconds();
  const double read_cpu = cpu_seconds();
  double inflated_cpu = read_cpu;
  double parsed_cpu = read_cpu;
  double inflated = read;
  double parsed = read;
  if (what == "zlib") {
    const std::vector<uint8_t>& f = *file;
    if (f.size() < 8) return 1;
    const uLongf length =
        uLongf{f[4]} | (uLongf{f[5]} << 8) | (uLongf{f[6]} << 16) | (uLongf{f[7]} << 24);
    uLongf size = length - 8;
    std::unique_ptr<uint8_t[]> body(new uint8_t[size]);
    if (uncompress(body.get(), &size, f.data() + 8, f.size() - 8) != Z_OK) {
      std::fprintf(stderr, "zlib's uncompress failed\n");
      return 1;
    }
    *file = {};
    inflated = parsed = bench::monotonic_seconds();
    inflated_cpu = parsed_cpu = cpu_seconds();
    benchmark::DoNotOptimize(body.get());
  } else {
    auto body = open_swf_container(*file);
    if (auto* error = std::get_if<LoadError>(&body)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return 1;
    }
    *file = {};  // as start-up drops the file once it is inflated
    inflated = bench::monotonic_seconds();
    inflated_cpu = cpu_seconds();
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
    parsed_cpu = cpu_seconds();
    benchmark::DoNotOptimize(std::get<std::shared_ptr<const Movie>>(movie).get());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double moments[] = {
      started,  read,         inflated,   parsed,
      read_cpu, inflated_cpu, parsed_cpu, static_cast<double>(usage.ru_maxrss) * 1024};
  return bench::write_child_report(moments) ? 0 : 1;
}

struct FreshLoad {
  double read = 0;
  double inflate = 0;
  double parse = 0;
  double inflate_cpu = 0;
  double parse_cpu = 0;
  double peak_bytes = 0;
};

std::variant<FreshLoad, std::string> fresh_load(const std::string& what,
                                                const std::filesystem::path& file) {
  const std::string args[] = {std::string(FRESH_LOAD), what, file.string()};
  bench::ChildReport report = bench::run_child(args);
  if (!report.error.empty()) return report.error;
  if (report.values.size() != 8) return std::string("the child reported nothing");
  const std::vector<double>& m = report.values;
  return FreshLoad{m[1] - m[0], m[2] - m[1], m[3] - m[2], m[5] - m[4], m[6] - m[5], m[7]};
}

// One child reads the file and inflates its body with zlib alone, the next reads, opens and
// loads it as start-up does: the load at a real start, against zlib's inflate of the same body.
void BM_FreshLoad(benchmark::State& state) {
  const std::filesystem::path& file = movie_file(state.range(0));
  // Unmeasured: the file into the page cache, the program's pages into memory.
  for (const char* what : {"zlib", "load"}) {
    const auto warm = fresh_load(what, file);
    if (const auto* error = std::get_if<std::string>(&warm)) {
      state.SkipWithError(error->c_str());
      return;
    }
  }
  FreshLoad zlib;
  FreshLoad load;
  for (auto _ : state) {
    auto a = fresh_load("zlib", file);
    auto b = fresh_load("load", file);
    for (auto* result : {&a, &b}) {
      if (auto* error = std::get_if<std::string>(result)) {
        state.SkipWithError(error->c_str());
        return;
      }
    }
    const FreshLoad& fa = std::get<FreshLoad>(a);
    const FreshLoad& fb = std::get<FreshLoad>(b);
    zlib.read += fa.read;
    zlib.inflate += fa.inflate;
    zlib.inflate_cpu += fa.inflate_cpu;
    load.inflate += fb.inflate;
    load.parse += fb.parse;
    load.inflate_cpu += fb.inflate_cpu;
    load.parse_cpu += fb.parse_cpu;
    load.peak_bytes = std::max(load.peak_bytes, fb.peak_bytes);
  }
  const auto per_sample_ms = [](double seconds) {
    return benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
  };
  const double tag_bytes = static_cast<double>(tag_data(WHOLE_MOVIE, state.range(0)).size());
  state.counters["read_ms"] = per_sample_ms(zlib.read);
  state.counters["zlib_inflate_ms"] = per_sample_ms(zlib.inflate);
  state.counters["inflate_ms"] = per_sample_ms(load.inflate);
  state.counters["parse_ms"] = per_sample_ms(load.parse);
  state.counters["inflate_parse_ms"] = per_sample_ms(load.inflate + load.parse);
  state.counters["fresh_ratio"] = (load.inflate + load.parse) / zlib.inflate;
  state.counters["fresh_cpu_ratio"] = (load.inflate_cpu + load.parse_cpu) / zlib.inflate_cpu;
  state.counters["tag_MB"] = tag_bytes / 1e6;
  // The whole process at its peak, the file, the body and the Movie included.
  state.counters["load_peak_MB"] = load.peak_bytes / 1e6;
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
