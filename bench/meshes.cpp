// Mesh building throughput over a few thousand typical shapes: closed fill contours of lines
// and curves, and strokes along them. Reports vertices built per second and the GPU bytes a
// shape's mesh takes (its vertices and its 32-bit indices).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "keep_heap.h"
#include "render/mesh.h"
#include "support/movie_fixture.h"
#include "swf/shape.h"

namespace velmora {
namespace {

const bool freed_memory_kept = bench::keep_freed_memory();

struct Lcg {
  uint32_t state = 12345;
  float next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// A closed contour around (cx, cy): every other edge a curve bulging outwards.
std::vector<Segment> contour(Lcg& random, float cx, float cy, float radius, int edges) {
  std::vector<Segment> segments;
  auto at = [&](int i, float r) {
    const float a = static_cast<float>(i) / static_cast<float>(edges) * 6.2831855f;
    return Point{cx + r * std::cos(a), cy + r * std::sin(a)};
  };
  for (int i = 0; i < edges; ++i) {
    const Point from = at(i, radius);
    const Point to = at(i + 1, radius);
    if (i % 2 == 0) {
      const Point control = at(i, radius * random.next(1.1f, 1.6f));
      segments.push_back(CurveSegment{from, control, to});
    } else {
      segments.push_back(LineSegment{from, to});
    }
  }
  return segments;
}

// Shapes of one style group: two or three fills (the second with a hole), one or two strokes.
std::vector<std::vector<PathGroup>> typical_shapes(int count, bool fills, bool strokes) {
  Lcg random;
  std::vector<std::vector<PathGroup>> shapes;
  for (int s = 0; s < count; ++s) {
    PathGroup group;
    const int fill_count = 2 + s % 2;
    for (int f = 0; f < fill_count; ++f) {
      const float radius = random.next(10, 200);
      std::vector<Segment> outline = contour(random, 0, 0, radius, 8 + f * 4);
      if (f == 1) {
        const std::vector<Segment> hole = contour(random, 0, 0, radius * 0.5f, 8);
        outline.insert(outline.end(), hole.begin(), hole.end());
      }
      if (fills) test::add_fill(group, SolidFill{{1, 0, 0, 1}}, outline);
      if (strokes && f < 1 + s % 2) {
        test::add_stroke(group, LineStyle{{0, 0, 0, 1}, random.next(0.5f, 4)}, outline);
      }
    }
    shapes.push_back({std::move(group)});
  }
  return shapes;
}

// What the mesh's buffers take on the GPU.
int64_t mesh_bytes(const MeshBuilder& mesh) {
  return static_cast<int64_t>(mesh.vertices.size() * sizeof(mesh.vertices[0]) +
                              mesh.stroke_vertices.size() * sizeof(mesh.stroke_vertices[0]) +
                              mesh.indices.size() * sizeof(mesh.indices[0]));
}

void run(benchmark::State& state, bool fills, bool strokes) {
  const auto shapes = typical_shapes(static_cast<int>(state.range(0)), fills, strokes);
  int64_t vertices = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& groups : shapes) {
      const MeshBuilder mesh = build_mesh(groups);
      vertices += static_cast<int64_t>(mesh.vertices.size() + mesh.stroke_vertices.size());
      bytes += mesh_bytes(mesh);
      benchmark::DoNotOptimize(mesh.vertices.data());
    }
  }
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
  const auto built = static_cast<double>(state.iterations() * static_cast<int64_t>(shapes.size()));
  state.counters["vertices/shape"] = static_cast<double>(vertices) / built;
  state.counters["bytes/shape"] = static_cast<double>(bytes) / built;
}

void BM_BuildMeshes(benchmark::State& state) {
  run(state, true, true);
}
void BM_BuildFillMeshes(benchmark::State& state) {
  run(state, true, false);
}
void BM_BuildStrokeMeshes(benchmark::State& state) {
  run(state, false, true);
}

BENCHMARK(BM_BuildMeshes)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFillMeshes)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStrokeMeshes)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
