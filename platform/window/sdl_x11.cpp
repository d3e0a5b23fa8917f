#include "platform/window/sdl_x11.h"

#include <SDL_syswm.h>

bool on_x_without_window_manager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // A window manager owns the WM_Sn selection of the screen it manages.
  Display* display = info.info.x11.display;
  char name[32];
  SDL_snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
  const Atom selection = XInternAtom(display, name, False);
  return XGetSelectionOwner(display, selection) == None;
#else
  (void)window;
  return false;
#endif
}
