#pragma once
// Running a step in a child process whose address space is nearly used up, as on a machine
// whose memory is nearly gone: what the program does when an allocation cannot be had.
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::test {

// The sanitizers reserve far more address space than they map, and abort on an allocation they
// cannot make instead of failing it: a limit on the address space is no test under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
#else
inline constexpr bool SANITIZED = false;
#endif

// Runs `step` in a child process that can map only `headroom` bytes more than it already has.
// What the step returned, or how the child ended when it did not return ("threw ...", "killed
// by signal N", "exit N").
std::string in_child_with_headroom(uint64_t headroom, const std::function<std::string()>& step);

}  // namespace velmora::test
