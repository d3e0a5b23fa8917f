// The game's sound in the window, through SDL's audio device. The window
// opens it with the display and closes it with the display; M mutes.
#pragma once

// Opens the sound device, once SDL is up, at volume per cent (the setting).
// Without a device, or with one that fails, the game plays silently after one
// line on stderr.
void sdl_audio_open(int volume);
// Closes it, before SDL quits. With VANTREL_SOUND_STATS set, first writes
// one line on stderr of how far the sound ran behind the frames.
void sdl_audio_close();
// M: silence and back, faded over a few milliseconds.
void sdl_audio_toggle_mute();
// Whether M has silenced the sound (never without a device).
bool sdl_audio_muted();
