// The program's own window loop on the title screen of the game-shaped movie, 20 s in a fresh
// process: passes of the loop a second, CPU time of the whole process (GL driver threads and
// the audio thread included) per second of wall time and per pass, and how long a pointer move
// waits until the pass that handles it has drawn. Needs a display (./dev bench runs under
// xvfb-run); the child plays through SDL's dummy audio driver.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "display/display_list.h"
#include "main/stage.h"
#include "support/fresh_process.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"
#include "support/probed_shell.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr std::string_view LOOP_SAMPLE = "--title-loop-sample";
constexpr double PRESS_AFTER = 0.5;     // seconds: the loader waits for a click
constexpr double SETTLE_SECONDS = 4;    // the intro has played, the title is up
constexpr double MEASURE_SECONDS = 20;  // the measured stretch
constexpr int MOVE_INTERVAL_MS = 97;    // not a multiple of any refresh period

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct LoopFigures {
  double passes = 0;
  double wall = 0;
  double cpu = 0;
  double on_title = 0;  // 1 when title_mc was on the root while measuring
  double moves = 0;     // pointer moves handled and drawn
  double move_wait_sum = 0;
  double move_wait_max = 0;
};

// Pushes a pointer move into SDL's queue every MOVE_INTERVAL_MS, as the window system would,
// and notes when; the probe takes the note when the move has been drawn.
class PointerMover {
 public:
  void start() {
    thread_ = std::thread([this] {
      int step = 0;
      while (!stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(MOVE_INTERVAL_MS));
        if (pushed_at_.load() != 0) continue;  // the last one is not drawn yet
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = 300 + (step % 2) * 40;
        event.motion.y = 200;
        ++step;
        pushed_at_.store(bench::monotonic_seconds());
        SDL_PushEvent(&event);
      }
    });
  }
  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // The moment the pending move was pushed, 0 when none is pending; clears it.
  double take() { return pushed_at_.exchange(0); }
  ~PointerMover() { stop(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<double> pushed_at_{0};
};

// Passes everything to the Stage; clicks past the loader, waits for the title, then counts the
// passes of the measured stretch and ends the loop.
class TitleLoopProbe final : public bench::StageProbe {
 public:
  TitleLoopProbe(std::unique_ptr<WindowEventHandler> stage, LoopFigures& figures)
      : StageProbe(std::move(stage)), figures_(figures), begun_(bench::monotonic_seconds()) {}
  ~TitleLoopProbe() override { mover_.stop(); }

  void update() override {
    const double now = bench::monotonic_seconds();
    if (!pressed_ && now - begun_ >= PRESS_AFTER) {
      stage_->on_mouse_down(MOUSE_LEFT, 10, 10);
      stage_->on_mouse_up(MOUSE_LEFT, 10, 10);
      pressed_ = true;
    }
    if (!measuring_ && !done_ && now - begun_ >= SETTLE_SECONDS) {
      measuring_ = true;
      wall_start_ = now;
      cpu_start_ = cpu_seconds();
      if (const auto* stage = dynamic_cast<const Stage*>(stage_.get())) {
        const auto& list = stage->game.display_list;
        figures_.on_title = find_child(list.slots, list.root, "title_mc").has_value() ? 1 : 0;
      }
      mover_.start();
    }
    if (measuring_ && now - wall_start_ >= MEASURE_SECONDS) {
      figures_.wall = now - wall_start_;
      figures_.cpu = cpu_seconds() - cpu_start_;
      measuring_ = false;
      done_ = true;
      mover_.stop();
      request_quit();
    }
    stage_->update();
  }
  void draw() override {
    stage_->draw();
    if (!measuring_) return;
    figures_.passes += 1;
    if (move_seen_) {
      move_seen_ = false;
      if (const double pushed = mover_.take(); pushed != 0) {
        const double wait = bench::monotonic_seconds() - pushed;
        figures_.moves += 1;
        figures_.move_wait_sum += wait;
        figures_.move_wait_max = std::max(figures_.move_wait_max, wait);
      }
    }
  }
  void on_mouse_move(float x, float y) override {
    stage_->on_mouse_move(x, y);
    move_seen_ = true;
  }

 private:
  LoopFigures& figures_;
  PointerMover mover_;
  double begun_ = 0;
  double wall_start_ = 0;
  double cpu_start_ = 0;
  bool pressed_ = false;
  bool measuring_ = false;
  bool done_ = false;
  bool move_seen_ = false;
};

int run_loop_sample() {
  const test::TempDir folder;
  std::shared_ptr<const Movie> movie = test::share(test::full_game_movie().movie);
  LoopFigures f;
  bench::ProbedShell shell(
      [&f](std::unique_ptr<WindowEventHandler> stage) -> std::unique_ptr<WindowEventHandler> {
        if (!stage) return nullptr;
        return std::make_unique<TitleLoopProbe>(std::move(stage), f);
      });
  const WindowConfig config = stage_window_config(*movie);
  if (start_app(config, SettingsStore{folder.path / "flash_save.json", {}}, std::move(movie),
                shell) != 0) {
    std::fprintf(stderr, "title loop: no window (is there a display?)\n");
    return 1;
  }
  if (f.wall == 0) {
    std::fprintf(stderr, "title loop: the loop ended before the measured stretch did\n");
    return 1;
  }
  const double values[] = {f.passes, f.wall,          f.cpu,          f.on_title,
                           f.moves,  f.move_wait_sum, f.move_wait_max};
  return bench::write_child_report(values) ? 0 : 1;
}

void BM_TitleScreenLoop(benchmark::State& state) {
  for (auto _ : state) {
    const std::string args[] = {std::string(LOOP_SAMPLE)};
    const std::string env[] = {"SDL_AUDIODRIVER=dummy"};
    const bench::ChildReport report = bench::run_child(args, env);
    if (!report.error.empty()) {
      state.SkipWithError(report.error.c_str());
      return;
    }
    if (report.values.size() != 7) {
      state.SkipWithError("the child reported nothing");
      return;
    }
    const double passes = report.values[0];
    const double wall = report.values[1];
    const double cpu = report.values[2];
    if (report.values[3] != 1) {
      state.SkipWithError("the title screen was not up");
      return;
    }
    const double moves = report.values[4];
    state.counters["passes_per_s"] = passes / wall;
    state.counters["cpu_cores"] = cpu / wall;
    state.counters["cpu_ms_per_pass"] = passes > 0 ? cpu * 1000 / passes : 0;
    state.counters["move_to_drawn_ms"] = moves > 0 ? report.values[5] * 1000 / moves : 0;
    state.counters["move_to_drawn_max_ms"] = report.values[6] * 1000;
  }
}

// One child of about 25 s; the parent only waits, so its clock is the wall clock.
BENCHMARK(BM_TitleScreenLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == velmora::LOOP_SAMPLE) return velmora::run_loop_sample();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
