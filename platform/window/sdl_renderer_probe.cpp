#include "platform/window/sdl_renderer_probe.h"

#include <SDL.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/mode13.h"

namespace {

bool chosen_renderer() {
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  return driver && *driver;
}

// Whether OpenGL here is drawn by the CPU (Mesa's llvmpipe, softpipe): asked
// of the current context.
bool is_software_gl() {
  using get_string_fn = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  return std::strstr(text, "llvmpipe") || std::strstr(text, "softpipe") ||
         std::strstr(text, "Software") || std::strstr(text, "swrast");
}

// Whether SDL's renderer would draw with a graphics card, asked of a hidden
// window in a child process.
bool renders_with_graphics_card() {
#if defined(__linux__)
  // Without a graphics card's device there is nothing to ask.
  bool device = false;
  if (DIR* dri = opendir("/dev/dri")) {
    while (const dirent* entry = readdir(dri))
      if (std::strncmp(entry->d_name, "card", 4) == 0 ||
          std::strncmp(entry->d_name, "renderD", 7) == 0)
        device = true;
    closedir(dri);
  }
  if (!device) return false;
#endif
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    bool card = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_Window* probe =
          SDL_CreateWindow("probe", 0, 0, kScreenWidth, kShownHeight, SDL_WINDOW_HIDDEN);
      SDL_Renderer* renderer = probe ? SDL_CreateRenderer(probe, -1, 0) : nullptr;
      SDL_RendererInfo info;
      card = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
             (info.flags & SDL_RENDERER_ACCELERATED) &&
             !(std::strncmp(info.name, "opengl", 6) == 0 && is_software_gl());
    }
    _exit(card ? 0 : 1);  // nothing of the game's to close or flush here
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool window_draws_with_renderer() { return chosen_renderer() || renders_with_graphics_card(); }
