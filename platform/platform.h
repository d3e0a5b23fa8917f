// The backend contract: what a program's display, clock and sound must do for
// the machine under the game (machine/machine.h).
//
// The backends implement it and are picked at link time: platform/headless.cpp
// (plain memory, a virtual tick, keys from a runner), platform/window/ (a real
// window through SDL) and platform/page.cpp (a web page). Everything else of
// the machine is common to all of them.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "machine/machine.h"

// BIOS video service, int 10h function 00h. 13h: opens the display of video
// memory through the DAC (default palette loaded, memory cleared). 3: ends the
// graphics display. Called by Set_Video_Mode at start-up and shutdown.
void plat_set_video_mode(uint8_t mode);

// The frame loop: runs frame(context) once a frame until it returns false,
// with the frame wait between frames. Called once by each program, after its
// start-up, with its frame step, which puts the program's frame together.
// Window: the wait shows video memory, sleeps until the next tick is due or a
// host event comes, and delivers the host's keys (closing the window or a
// signal: Esc). Headless: as fast as it goes, the wait moves the tick on by
// one (after a signal it delivers Esc). A web page has no loop of its own to
// block in: its backend calls the frame step from the page's animation
// callback instead.
void plat_run_frames(plat_frame_step frame, void* context);

// Whether the backend plays the game's sound: asked once a frame by the frame
// step, which makes the frame's samples only when it does. Headless: never;
// the window: while a sound device is open (muted or not).
bool plat_sound_playing();

// One frame's sound, handed over by the frame step right after the frame's
// race step: count samples (2,422 or 2,423) at 44,100 Hz, mono, signed
// 16-bit. Queues them for the device and returns at once; it never waits for
// the device.
void plat_sound_frame(const int16_t* samples, int count);

// The one way out on a fatal error: ends the graphics display, closes the
// program's outputs, gives the keyboard back, writes "<program>: <message>"
// on stderr and exits with status 1.
[[noreturn]] void plat_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
