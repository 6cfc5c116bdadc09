#pragma once
// A seam for tests: they refuse SWF body storage here, as a machine without the memory would,
// to reach the paths such a load takes. The program itself never sets it.
#include <cstddef>

namespace velmora {

// Asked with the size of each body storage request; false refuses it (std::bad_alloc).
using BodyStorageGate = bool (*)(size_t bytes);

// nullptr (the default) lets every request through.
void set_body_storage_gate(BodyStorageGate gate);

}  // namespace velmora
