#pragma once
// What every harness does with an input: run it through its target and trap on a broken
// property, so that libFuzzer keeps the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "support/fuzz_targets.h"

namespace velmora::test {

inline int run_fuzz_target(FuzzFault (*target)(std::span<const uint8_t>), const uint8_t* data,
                           size_t size) {
  if (const FuzzFault fault = target(std::span<const uint8_t>(data, size))) {
    std::fprintf(stderr, "broken property: %s\n", fault->c_str());
    __builtin_trap();
  }
  return 0;
}

}  // namespace velmora::test
