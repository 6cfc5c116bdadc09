#pragma once
// What the program itself writes on standard error, told apart from what a driver adds.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// The lines of err that start with the program's own "VELMORA!!: ".
std::vector<std::string> program_lines(const std::string& err);

// The one line the shell writes for a display without multisampling at that count.
std::string no_multisampling_line(int32_t samples);

}  // namespace velmora::test
