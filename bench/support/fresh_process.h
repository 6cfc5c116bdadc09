#pragma once
// Samples taken in a new process of the benchmark program itself, so that nothing the parent
// has paged in, allocated or initialised helps the child: as at a real start.
#include <span>
#include <string>
#include <vector>

namespace velmora::bench {

// Seconds on the system-wide monotonic clock, comparable between the parent and its children.
double monotonic_seconds();

struct ChildReport {
  double spawned = 0;          // monotonic seconds just before the child was spawned
  std::vector<double> values;  // what the child wrote with write_child_report
  std::string error;           // empty when the child ran and exited with status 0
};

// Runs /proc/self/exe with args and the parent's environment plus extra_env ("NAME=value"),
// waits for it and collects its report.
ChildReport run_child(std::span<const std::string> args,
                      std::span<const std::string> extra_env = {});

// In the child: hands the values to the parent. False when there is no parent listening.
bool write_child_report(std::span<const double> values);

}  // namespace velmora::bench
