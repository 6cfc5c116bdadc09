#pragma once
// The program run end to end on an X display of its own: a private Xvfb, so that windows of
// other tests running at the same time neither cover its window nor take its key presses; an
// Xlib connection to read the screen and window properties; the program itself, started from a
// folder of its own with a movie and a settings file.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/swf_builder.h"
#include "support/temp_dir.h"

struct _XDisplay;

namespace velmora::test {

using XWindow = unsigned long;  // Xlib's Window, without Xlib's macros

// Polls `done` every 20 ms until it holds or `limit` passes; whether it held.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// What a shell command wrote to standard output.
std::string run_output(const std::string& command);

struct PrivateDisplay {
  pid_t pid = -1;
  std::string name;  // ":N"; empty when Xvfb did not start
  int width = 0;
  int height = 0;

  explicit PrivateDisplay(int depth = 24, int width = 1280, int height = 1024);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
};

struct XConnection {
  _XDisplay* display = nullptr;

  XConnection() = default;
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  bool connect(const std::string& name);

  XWindow root() const;
  // The colours on screen in the w x h block at root coordinates (x, y), row by row, each
  // channel's bits at the top of its byte (a display of depth 16 keeps 5 or 6 of them).
  std::vector<std::array<uint8_t, 3>> block(int x, int y, int w, int h) const;
  std::optional<std::array<uint8_t, 3>> pixel(int x, int y) const;
  // A property of 32-bit items (CARDINAL, WINDOW, ATOM); empty when absent.
  std::vector<long> property(XWindow window, const char* name) const;
  // What a window manager sends when the user clicks the close box.
  void request_close(XWindow window) const;
};

// Connects x to the private display; what failed, Xvfb or the connection, where it cannot.
testing::AssertionResult connect_to(const PrivateDisplay& screen, XConnection& x);

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Geometry& g);

struct Program {
  TempDir dir;
  std::filesystem::path settings_file = dir.path / "saves" / "flash_save.json";
  std::string display;
  pid_t pid = -1;
  int status = -1;

  // The program and `movie` in a folder of their own, the settings file holding the movie's
  // stamp and then `settings_members` (JSON members, each after a comma).
  Program(std::string display_name, const Bytes& movie, const std::string& settings_members = "");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Standard error goes to a file, read by program_lines.
  void start();
  bool exited();
  // The lines the program itself wrote to standard error; a driver may add warnings of its own.
  std::vector<std::string> program_lines() const;

  std::string x_tool(const std::string& args) const;
  std::optional<XWindow> find_window() const;
  // The client area in root coordinates.
  Geometry geometry(XWindow window) const;
  std::optional<std::string> saved_display_mode() const;
};

}  // namespace velmora::test
