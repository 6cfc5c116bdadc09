// Inflating lossless bitmaps as the load does, beside zlib's own whole-buffer uncompress of the
// same stream into a buffer of the known size: the floor a bitmap's pixels can be had at.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "keep_heap.h"
#include "support/definition_writer.h"
#include "support/swf_builder.h"
#include "swf/arena.h"
#include "swf/bitmap.h"
#include "swf/reader.h"

namespace velmora {
namespace {

using test::Bytes;

const bool freed_memory_kept = bench::keep_freed_memory();

// ARGB pixels of a picture a game would hold: flat bands of colour over a gradient with a
// little noise, opaque but for a soft edge, so that the stream compresses as drawn art does
// (five or six to one).
Bytes argb_picture(uint16_t width, uint16_t height) {
  Bytes pixels;
  pixels.reserve(size_t{width} * height * 4);
  uint32_t noise = 0x9E3779B9u;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const uint32_t edge = std::min({x, y, width - 1u - x, height - 1u - y});
      const auto alpha = static_cast<uint8_t>(edge >= 16 ? 255 : edge * 16);
      const uint32_t grain = (noise & 3) == 0 ? (noise >> 2) & 7 : 0;
      pixels.push_back(alpha);
      pixels.push_back(static_cast<uint8_t>((x * 255 / width) & 0xF0));
      pixels.push_back(static_cast<uint8_t>((y * 255 / height) & 0xF0));
      pixels.push_back(static_cast<uint8_t>((x + y) / 8 + grain));
    }
  }
  return pixels;
}

struct LosslessCase {
  Bytes pixels;  // the inflated ARGB data
  Bytes body;    // the DefineBitsLossless2 body, format 5
  Bytes stream;  // its zlib stream alone
};

const LosslessCase& lossless_case(int64_t side) {
  static std::optional<LosslessCase> cases[2];
  auto& slot = cases[side > 256 ? 1 : 0];
  if (!slot) {
    const auto s = static_cast<uint16_t>(side);
    slot.emplace();
    slot->pixels = argb_picture(s, s);
    slot->body = test::define_bits_lossless2_body(1, 5, s, s, 0, slot->pixels);
    slot->stream = test::zlib_compress(slot->pixels);
  }
  return *slot;
}

void counters(benchmark::State& state, const LosslessCase& c) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pixels.size()));
  state.counters["pixel_KB"] = static_cast<double>(c.pixels.size()) / 1024;
  state.counters["stream_KB"] = static_cast<double>(c.stream.size()) / 1024;
}

// The program's path: the definition read into a movie's arena, pixels ready to upload.
void BM_LosslessBitmap(benchmark::State& state) {
  const LosslessCase& c = lossless_case(state.range(0));
  for (auto _ : state) {
    auto arena = std::make_unique<MovieArena>();
    SwfReader reader(c.body);
    reader.seek(2);  // past the character id
    uint64_t decoded = 0;
    auto bitmap = read_define_bits_lossless2(reader, decoded, arena.get());
    if (!bitmap) {
      state.SkipWithError("the bitmap did not load");
      break;
    }
    benchmark::DoNotOptimize(bitmap->rgba.data());
    state.PauseTiming();  // the arena's release is not part of the load
    bitmap.reset();
    arena.reset();
    state.ResumeTiming();
  }
  counters(state, c);
}

// zlib's uncompress of the same stream into a buffer of the inflated size.
void BM_LosslessBitmapZlibUncompress(benchmark::State& state) {
  const LosslessCase& c = lossless_case(state.range(0));
  Bytes out(c.pixels.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, c.stream.data(), c.stream.size()) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  counters(state, c);
}

// 256 x 256 and 1024 x 1024 pixels: 256 KiB and 4 MiB of RGBA.
BENCHMARK(BM_LosslessBitmap)->Arg(256)->Arg(1024)->ArgName("side")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LosslessBitmapZlibUncompress)
    ->Arg(256)
    ->Arg(1024)
    ->ArgName("side")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
