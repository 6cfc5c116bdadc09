// A start of the program on the 1x synthetic movie, from process start to the first swapped
// frame, each sample in a fresh process: the phases users wait through before they see a frame.
// Needs a display (./dev bench runs under xvfb-run); the child plays through SDL's dummy audio
// driver, so no sound device is needed either.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "main/load_movie.h"
#include "main/program.h"
#include "main/stage.h"
#include "main/swf_container.h"
#include "main/swf_select.h"
#include "platform/files.h"
#include "support/fresh_process.h"
#include "support/movie_data.h"
#include "support/probed_shell.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr std::string_view START_SAMPLE = "--start-sample";

// Monotonic seconds at the end of each phase of a start.
struct StartMoments {
  double started = 0;      // main entered
  double read = 0;         // the SWF found, read and accepted
  double inflated = 0;     // its container opened
  double parsed = 0;       // the Movie loaded
  double gl_ready = 0;     // window, context, renderer and Stage up: the handler handed over
  double first_frame = 0;  // the first frame updated, drawn and swapped
};

// Passes every event to the Stage until the first frame has been swapped, notes when that was
// (the loop's next pass) and ends the loop.
class FirstFrameProbe final : public bench::StageProbe {
 public:
  FirstFrameProbe(std::unique_ptr<WindowEventHandler> stage, StartMoments& moments)
      : StageProbe(std::move(stage)), moments_(moments) {}

  void update() override {
    if (drawn_ && moments_.first_frame == 0) {
      moments_.first_frame = bench::monotonic_seconds();
      request_quit();
    }
    if (moments_.first_frame == 0) stage_->update();
  }
  void draw() override {
    if (moments_.first_frame != 0) return;
    stage_->draw();
    drawn_ = true;
  }

 private:
  StartMoments& moments_;
  bool drawn_ = false;
};

// The program's own window shell, with the moment its start-up hands the Stage over.
bench::ProbedShell timed_shell(StartMoments& moments) {
  return bench::ProbedShell(
      [&moments](std::unique_ptr<WindowEventHandler> stage) -> std::unique_ptr<WindowEventHandler> {
        moments.gl_ready = bench::monotonic_seconds();
        if (!stage) return nullptr;
        return std::make_unique<FirstFrameProbe>(std::move(stage), moments);
      });
}

int fail(const std::string& why) {
  std::fprintf(stderr, "start sample: %s\n", why.c_str());
  return 1;
}

// The child: the steps of run_program in its order, with the steps of load_accepted_swf one at a
// time so that reading and inflating are told apart.
int run_start_sample(const std::filesystem::path& folder, uint32_t expected_crc) {
  StartMoments m;
  m.started = bench::monotonic_seconds();
  StartInputs inputs;
  inputs.exe_dir = folder;
  inputs.documents = folder / "Documents";
  inputs.expected_crc = expected_crc;

  const auto save_dir = find_save_dir(inputs.exe_dir, inputs.documents);
  SettingsStore settings = load_settings(settings_path_in(save_dir));
  const auto candidates = find_swf_candidates(settings, inputs.exe_dir);
  auto selected = select_swf(candidates, settings, inputs.expected_crc);
  if (auto* message = std::get_if<std::string>(&selected)) return fail(*message);
  AcceptedSwf accepted = std::move(std::get<AcceptedSwf>(selected));
  write_back_accepted(settings, accepted.stamp);
  m.read = bench::monotonic_seconds();

  auto body = open_swf_container(accepted.bytes);
  if (auto* error = std::get_if<LoadError>(&body)) return fail(error->message);
  accepted.bytes = {};
  auto header = read_swf_header(std::get<SwfBody>(body));
  if (auto* error = std::get_if<LoadError>(&header)) return fail(error->message);
  SwfBody bytes = std::move(std::get<SwfBody>(body));
  const SwfHeader& h = std::get<SwfHeader>(header);
  m.inflated = bench::monotonic_seconds();

  auto movie = load_movie(std::span<const uint8_t>(bytes).subspan(h.tag_offset), h.width, h.height,
                          h.frame_rate, SWF_BODY_PADDING);
  if (auto* error = std::get_if<LoadError>(&movie)) return fail(error->message);
  std::shared_ptr<const Movie> shared = std::get<std::shared_ptr<const Movie>>(std::move(movie));
  bytes = {};
  m.parsed = bench::monotonic_seconds();

  bench::ProbedShell shell = timed_shell(m);
  const WindowConfig config = stage_window_config(*shared);
  if (start_app(config, std::move(settings), std::move(shared), shell) != 0) {
    return fail("no window (is there a display?)");
  }
  if (m.first_frame == 0) return fail("no frame was drawn");
  const double moments[] = {m.started, m.read, m.inflated, m.parsed, m.gl_ready, m.first_frame};
  return bench::write_child_report(moments) ? 0 : 1;
}

// The folder of the program, holding the 1x movie, and that file's CRC-32.
struct InstalledMovie {
  test::TempDir folder;
  uint32_t crc = 0;
};

const InstalledMovie& installed_movie() {
  static InstalledMovie installed;
  static bool written = false;
  if (!written) {
    const test::Bytes file =
        bench::make_compressed_swf(bench::make_tag_data(bench::WHOLE_MOVIE, 1));
    test::write_file(installed.folder.path / "movie.swf", file);
    installed.crc = static_cast<uint32_t>(crc32(0, file.data(), static_cast<uInt>(file.size())));
    written = true;
  }
  return installed;
}

std::variant<std::vector<double>, std::string> start_sample(const InstalledMovie& movie) {
  const std::string args[] = {std::string(START_SAMPLE), movie.folder.path.string(),
                              std::to_string(movie.crc)};
  const std::string env[] = {"SDL_AUDIODRIVER=dummy"};
  bench::ChildReport report = bench::run_child(args, env);
  if (!report.error.empty()) return report.error;
  if (report.values.size() != 6) return std::string("the child reported nothing");
  std::vector<double> phases = {report.spawned};
  phases.insert(phases.end(), report.values.begin(), report.values.end());
  return phases;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const InstalledMovie& movie = installed_movie();
  // Unmeasured: the file into the page cache, and its stamp saved, as at every start but the
  // first; the program's and the drivers' pages into memory.
  if (const auto warm = start_sample(movie); std::holds_alternative<std::string>(warm)) {
    state.SkipWithError(std::get<std::string>(warm).c_str());
    return;
  }
  constexpr const char* PHASES[] = {"launch_ms", "read_ms",    "inflate_ms",
                                    "parse_ms",  "gl_init_ms", "first_frame_ms"};
  double sums[std::size(PHASES)] = {};
  double total = 0;
  for (auto _ : state) {
    const auto sample = start_sample(movie);
    if (const auto* error = std::get_if<std::string>(&sample)) {
      state.SkipWithError(error->c_str());
      return;
    }
    const std::vector<double>& moments = std::get<std::vector<double>>(sample);
    for (size_t i = 0; i < std::size(PHASES); ++i) sums[i] += moments[i + 1] - moments[i];
    total += moments.back() - moments.front();
  }
  for (size_t i = 0; i < std::size(PHASES); ++i) {
    state.counters[PHASES[i]] =
        benchmark::Counter(sums[i] * 1000, benchmark::Counter::kAvgIterations);
  }
  state.counters["total_ms"] = benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
}

// Each iteration is one child process; the parent only waits, so its clock is the wall clock.
BENCHMARK(BM_StartToFirstFrame)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc == 4 && argv[1] == velmora::START_SAMPLE) {
    return velmora::run_start_sample(argv[2],
                                     static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
