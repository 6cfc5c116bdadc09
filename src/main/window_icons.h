#pragma once
// The program's window icons, drawn in code: 16, 32 and 64 pixels square, RGBA.
#include <vector>

#include "platform/window_shell.h"

namespace velmora {

std::vector<WindowIcon> window_icons();

}  // namespace velmora
