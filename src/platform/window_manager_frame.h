#pragma once
// The frame a window manager draws around the window. Under X11 the manager tells the frame of a
// new window, or of a window whose style changed, some time after the change
// (_NET_FRAME_EXTENTS), and SDL sizes and places the window from the frame it last heard of.
// These calls wait, a bounded time, for the manager's word and let SDL hear it. Where no manager
// runs, or the window is not an X11 one, they return at once.
#include <array>
#include <cstdint>
#include <optional>

struct SDL_Window;

namespace velmora {

// The longest the start or a style change waits for the manager: one that never answers costs
// this much and no more.
inline constexpr int32_t MANAGER_FRAME_WAIT_MS = 500;

// What the manager last said of the window's frame.
struct ManagerFrame {
  bool managed = false;                        // a manager runs that tells frames
  std::optional<std::array<long, 4>> extents;  // left, right, top, bottom; none said yet
};

ManagerFrame manager_frame(SDL_Window* window);

// Waits until the manager has told any frame of the newly shown window.
void await_first_manager_frame(SDL_Window* window);

// Waits until the manager tells a frame other than `before`, taken before the style changed.
void await_new_manager_frame(SDL_Window* window, const ManagerFrame& before);

}  // namespace velmora
