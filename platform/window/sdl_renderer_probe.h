// Whether the window draws through SDL's renderer or scales straight into
// the window's own pixels: OpenGL without a graphics card (a virtual X
// server, a remote desktop) costs ten times the CPU of the latter.
#pragma once

// True when SDL_RENDER_DRIVER names a renderer, or when SDL's renderer would
// draw with a graphics card. The card is asked of a hidden window in a child
// process, before the game's own process opens the display, so that a
// software OpenGL (a dozen threads and fifty megabytes) never enters the
// game when it then draws without it. Call before SDL's video starts.
bool window_draws_with_renderer();
