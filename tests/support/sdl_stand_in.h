#pragma once
// For test binaries that define an SDL call of their own, so that the program's calls bind to
// it: SDL's own definition of that call, to pass on to.
#include <dlfcn.h>

namespace velmora::test {

template <typename F>
F next_definition(F, const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace velmora::test
