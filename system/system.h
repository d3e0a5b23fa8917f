// The host's services under every program, beside the emulated PC of
// machine/machine.h: the program's name and its messages, the fatal end, the
// host's clock, the stop signals, and the layer a program shows over the
// picture. None of it is the PC's: a DOS game had none of these, and the
// game's frames never depend on them.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "machine/mode13.h"

// The layer over the shown picture: kVideoBytes, a byte a pixel as in video
// memory, kOverlayClear wherever video memory shows through. What a program
// shows beside the game's own picture (a map of the track, a line of advice)
// goes here, never into video memory, so that the game's frames, pictures,
// recordings and traces never hold it. Clear until a program draws in it;
// the window and the page show it over video memory when they present
// (plat_compose_overlay); the runner's pictures never see it.
inline constexpr uint8_t kOverlayClear = 0xFF;
uint8_t* plat_overlay();
// The shown picture: video memory with the layer over it, into out
// (kVideoBytes).
void plat_compose_overlay(const uint8_t* video, uint8_t* out);

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, the terminal closed) become a
// request to stop, caught without restarting a blocked call. Called by the
// backends' plat_set_video_mode; plat_take_stop_request is true once for each
// request, and the backend's frame wait then sends Esc.
void plat_catch_stop_signals();
bool plat_take_stop_request();

// A file grown past the size limit (ulimit -f) is a write that fails, told
// and handled like a full disk, not SIGXFSZ ending the program without a
// word. Called by plat_catch_stop_signals, and by a program that writes
// files before its first frame.
void plat_ignore_file_size_signal();

// The program's own name, the prefix of every line it writes on stderr
// ("vantrel" unless the program says otherwise). Set once by a program's main
// before anything else.
void plat_set_program_name(const char* name);
const char* plat_program_name();

// A line on stderr that is not the end: "<program>: <message>". Every message
// of a program goes through here or through plat_fatal, so each names the
// program that wrote it.
void plat_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A program's own part of a fatal error: closes what it has written so that
// it stays readable (a trace up to its last whole row, an animation with its
// end) and returns a note for the end of the fatal line, or nullptr. Called
// once by plat_fatal, after the message is formatted and before the line is
// written; a fatal error inside it ends the program at once. One at a time;
// nullptr removes it.
using plat_fatal_cleanup = const char* (*)(void* context);
void plat_set_fatal_cleanup(plat_fatal_cleanup cleanup, void* context);

// The common end of plat_fatal: formats the message first (it may hold text
// that closing the display frees), then has close_display (may be nullptr)
// end the display, runs the program's cleanup, gives the keyboard back, writes
// "<program>: <message>" on stderr and exits with 1.
[[noreturn]] void plat_fatal_end(void (*close_display)(), const char* format, va_list args);

// The host's monotonic clock in nanoseconds, from an arbitrary start: the
// window's tick and a runner's progress line are timed by it.
uint64_t plat_clock_ns();
