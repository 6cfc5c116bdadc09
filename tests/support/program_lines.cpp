/*
 * Keeps only the lines of captured standard error that carry the program's own prefix, and builds
 * the exact multisampling warning the program writes.
 */
#include "support/program_lines.h"

namespace velmora::test {

std::vector<std::string> program_lines(const std::string& err) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    if (err.compare(at, 11, "VELMORA!!: ") == 0) lines.push_back(err.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string no_multisampling_line(int32_t samples) {
  return "VELMORA!!: the display offers no " + std::to_string(samples) +
         "x multisampling; the window draws without it";
}

}  // namespace velmora::test
