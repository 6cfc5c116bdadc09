#pragma once
#include <string>

namespace velmora {

// One modal error box with the caption "VELMORA!!". The text also goes to standard error,
// so a start without a display still tells the user why the program stopped.
void show_error_box(const std::string& text);

}  // namespace velmora
