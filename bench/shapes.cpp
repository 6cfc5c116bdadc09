// Shape loading throughput: style arrays, shape records and grouping into paths over a
// synthetic, curve-heavy DefineShape3 body; and flattening every segment of the result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "keep_heap.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "swf/shape.h"

namespace velmora {
namespace {

const bool freed_memory_kept = bench::keep_freed_memory();

using test::BitWriter;
using test::Bytes;

// The writer and both readers are given this same version, so the bytes are read back under the
// rules they were written with.
constexpr int kVersion = 3;
constexpr unsigned kFills = 8;
constexpr unsigned kLines = 4;

// A deterministic stream of small signed deltas.
struct Lcg {
  uint32_t state = 12345;
  int32_t delta(int32_t range) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, taken modulo 2 * range + 1, give 0 to 2 * range, then shifted
    // down by range: for range 800, 0..1600 becomes -800..800.
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  }
};

// The body after ShapeBounds: style arrays, then `edges` edges, about half of them curves,
// with a style change (move and new indices) every 40 edges.
Bytes synthetic_shape(unsigned edges) {
  std::vector<test::FillSpec> fills;
  for (unsigned i = 0; i < kFills; ++i) {
    if (i % 2 == 0) {
      fills.push_back(test::SolidFillSpec{{static_cast<uint8_t>(i * 30), 40, 90, 255}});
    } else {
      fills.push_back(test::GradientFillSpec{
          0x10,
          {std::pair{65536, 65536}, std::nullopt, 100, 200},
          0,
          0,
          {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 128}}, {255, {0, 0, 255, 255}}}});
    }
  }
  std::vector<test::LineSpec> lines(kLines, test::LineSpec{40, {0, 0, 0, 255}});
  BitWriter w;
  test::write_style_arrays(w, kVersion, fills, lines);
  test::ShapeRecordWriter records(w, kVersion, 4, 3);
  Lcg random;
  for (unsigned i = 0; i < edges; ++i) {
    if (i % 40 == 0) {
      records.change({.move_to = std::pair{random.delta(20000), random.delta(20000)},
                      .fill0 = (i / 40) % (kFills + 1),
                      .fill1 = (i / 40 + 3) % (kFills + 1),
                      .line = (i / 40) % (kLines + 1)});
    }
    // Every four edges give two curves, one line with both deltas and one with a zero y delta, so
    // half the edges are curves.
    switch (i % 4) {
      case 0:
      case 2:
        records.curve(random.delta(800), random.delta(800), random.delta(800), random.delta(800));
        break;
      case 1:
        records.line(random.delta(2000), random.delta(2000));
        break;
      default:
        records.line(random.delta(2000), 0);
        break;
    }
  }
  records.end();
  return w.finish();
}

void BM_ReadAndGroupShape(benchmark::State& state) {
  // Built before the loop, so only reading and grouping are timed.
  const Bytes body = synthetic_shape(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    // A fresh reader on each pass, so every pass reads the body from its start.
    SwfReader reader(body);
    auto styles = read_style_arrays(reader, kVersion);
    auto groups =
        read_shape_records(reader, kVersion, std::move(styles->first), std::move(styles->second));
    std::vector<PathGroup> paths;
    paths.reserve(groups->size());
    for (const StyleGroup& group : *groups) paths.push_back(group_paths(group));
    benchmark::DoNotOptimize(paths.data());
    benchmark::ClobberMemory();
  }
  // Each pass reads the whole body, so bytes processed are its size times the pass count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ReadAndGroupShape)->Arg(1000)->Arg(20000);

void BM_FlattenShape(benchmark::State& state) {
  const Bytes body = synthetic_shape(static_cast<unsigned>(state.range(0)));
  // Read and grouped once, outside the timed loop; only the first style group's fills are
  // flattened.
  SwfReader reader(body);
  auto styles = read_style_arrays(reader, kVersion);
  auto groups =
      read_shape_records(reader, kVersion, std::move(styles->first), std::move(styles->second));
  const PathGroup paths = group_paths(groups->front());
  std::vector<Point> points;
  int64_t segments = 0;
  for (auto _ : state) {
    for (const FillPath& fill : paths.fills) {
      for_each_segment(paths, fill, [&](const Segment& segment) {
        // Cleared rather than recreated, so the vector keeps its capacity and each segment's
        // points start from an empty list.
        points.clear();
        flatten_segment(segment, points);
        benchmark::DoNotOptimize(points.data());
        // Counted over all passes, so items processed is the total number of segments flattened.
        ++segments;
      });
    }
  }
  state.SetItemsProcessed(segments);
}
BENCHMARK(BM_FlattenShape)->Arg(20000);

}  // namespace
}  // namespace velmora
