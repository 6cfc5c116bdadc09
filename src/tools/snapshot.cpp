// velmora-snapshot: loads a SWF as the program does, advances the root timeline a number of
// ticks (no scripts), draws one frame offscreen as the window draws it (with up to 4 samples,
// fewer where the GL offers fewer) and writes it as a PNG.
//
//   velmora-snapshot MOVIE.swf OUT.png [--ticks N] [--size WIDTHxHEIGHT] [--quality Q]
//
// N defaults to 1 (the first tick enters frame 1), the size to the stage's, the quality to
// "MEDIUM".
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/saturate.h"
#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/frame.h"
#include "main/load_movie.h"
#include "platform/window_shell.h"
#include "render/gfx.h"
#include "render/offscreen.h"
#include "render/renderer.h"

namespace velmora {
namespace {

struct Options {
  std::string movie_path;
  std::string png_path;
  unsigned long ticks = 1;
  std::optional<std::pair<int, int>> size;
  Quality quality = Quality::Medium;  // the game's own default
};

int usage() {
  std::fprintf(stderr,
               "usage: velmora-snapshot MOVIE.swf OUT.png [--ticks N] [--size WIDTHxHEIGHT] "
               "[--quality LOW|MEDIUM|HIGH]\n");
  return 2;
}

std::optional<std::pair<int, int>> parse_size(const std::string& text) {
  int w = 0;
  int h = 0;
  char x = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return {};
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
  return std::pair{w, h};
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--ticks" && has_value) {
      char* end = nullptr;
      options.ticks = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0') return {};
    } else if (arg == "--size" && has_value) {
      options.size = parse_size(argv[++i]);
      if (!options.size) return {};
    } else if (arg == "--quality" && has_value) {
      const std::optional<Quality> quality = quality_from_text(argv[++i]);
      if (!quality) return {};
      options.quality = *quality;
    } else if (arg.starts_with("--")) {
      return {};
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return {};
  options.movie_path = positional[0];
  options.png_path = positional[1];
  return options;
}

std::variant<std::shared_ptr<const Movie>, std::string> load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read " + path;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  auto movie = load_movie_file(bytes);
  if (const auto* error = std::get_if<LoadError>(&movie)) return error->message;
  return std::get<std::shared_ptr<const Movie>>(movie);
}

// Surfaceless EGL where Mesa offers it (no display server needed); otherwise a hidden SDL
// window owns the context. Drawing goes to a framebuffer of our own either way. Nothing is
// torn down: the process ends right after the picture is written.
bool open_sdl_context(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL_Init: ") + SDL_GetError();
    return false;
  }
  for (const bool core : {true, false}) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, core ? 3 : 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, core ? 3 : 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, core ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
    SDL_Window* window =
        SDL_CreateWindow("velmora-snapshot", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                         16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
      error = std::string("SDL_CreateWindow: ") + SDL_GetError();
      return false;
    }
    if (SDL_GL_CreateContext(window) != nullptr) return true;
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    SDL_DestroyWindow(window);
  }
  return false;
}

bool open_context(std::string& error) {
  std::string egl_error;
  if (make_offscreen_context_current(OffscreenProfile::Core, egl_error)) return true;
  if (open_sdl_context(error)) return true;
  error = egl_error + "; " + error;
  return false;
}

// Rows top first, opaque RGB: the frame is drawn over black, so alpha is always full.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows come as RGBA; the filler setting drops the alpha byte.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // GL rows start at the bottom.
    const size_t row = static_cast<size_t>(height - 1 - y);
    png_write_row(png, rgba.data() + row * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

int run(int argc, char** argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) return usage();

  auto loaded = load(options->movie_path);
  if (const auto* error = std::get_if<std::string>(&loaded)) {
    std::fprintf(stderr, "velmora-snapshot: %s\n", error->c_str());
    return 1;
  }
  const std::shared_ptr<const Movie> movie = std::get<std::shared_ptr<const Movie>>(loaded);
  const int width = options->size ? options->size->first
                                  : std::max(1, saturate_cast<int>(std::ceil(movie->stage_width)));
  const int height = options->size
                         ? options->size->second
                         : std::max(1, saturate_cast<int>(std::ceil(movie->stage_height)));
  if (width > 16384 || height > 16384) {
    std::fprintf(stderr, "velmora-snapshot: stage too large (%d x %d)\n", width, height);
    return 1;
  }

  DisplayList list = new_display_list(movie);
  for (unsigned long i = 0; i < options->ticks; ++i) advance_frames(list, list.root);

  std::string error;
  if (!open_context(error)) {
    std::fprintf(stderr, "velmora-snapshot: %s\n", error.c_str());
    return 1;
  }
  // The window's 4 samples where the GL offers them (fewer where it offers fewer), so the
  // picture is the frame the window shows.
  const std::optional<std::vector<uint8_t>> pixels =
      draw_offscreen_picture(width, height, WINDOW_MSAA_SAMPLES, [&](GlBackend& backend) {
        Renderer renderer = create_renderer(backend);
        draw(renderer, list, *movie, options->quality,
             DrawableSize{static_cast<float>(width), static_cast<float>(height)});
      });
  if (!pixels) {
    std::fprintf(stderr, "velmora-snapshot: no offscreen framebuffer\n");
    return 1;
  }
  if (!write_png(options->png_path, width, height, *pixels)) {
    std::fprintf(stderr, "velmora-snapshot: cannot write %s\n", options->png_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  return velmora::run(argc, argv);
}
