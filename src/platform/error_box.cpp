#include "platform/error_box.h"

#include <SDL.h>

#include <cstdio>

namespace velmora {

void show_error_box(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // Fails without a display; the line above has already told the user.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "VELMORA!!", text.c_str(), nullptr);
}

}  // namespace velmora
