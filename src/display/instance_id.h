#pragma once
#include <cstdint>

namespace velmora {

// Index into DisplayList::slots. Slots are never reused, so an id names one object for the run.
using InstanceId = uint64_t;

}  // namespace velmora
