// A player's drive: the race, the time trial and its ghost, the sound, the
// keys from a script and the player's keys written down, and the one place a
// frame of the game is put together. Every program that runs the game (the
// desktop game, the page, the runner and its window twin) keeps one drive
// and calls drive_frame from its frame loop once a frame:
//
//   drive_start(&d, setup);     // start-up, once
//   plat_run_frames(step, &d);  // each frame, step calls drive_frame(&d)
//   drive_end(&d);              // shutdown, once
//
// Whatever a program makes of a frame (a trace, checksums, pictures, the
// sound in a file) it reads from the drive and the screen after drive_frame;
// it never puts a frame together itself. One frame, in this order:
//
//   keys in         the script's bytes of this frame to the keyboard (the
//                   player's came in the frame wait before), the other cars'
//                   to their own tables
//   race step       every car's car step, the lap timer, then the player's
//                   lap clock (rules_step, game/rules_drive.h)
//   drawing         the band under the horizon, the ground, the cars
//   present         the off-screen frame copied to the screen
//   time trial      the line's text, a new best taken (left in the trial for
//                   the program to keep after the frame), the ghost and G
//   screen's lines  over the presented frame on the screen, never into the
//                   off-screen frame: the status line, the trial's line;
//                   then, in the layer over the shown picture and never in
//                   video memory, the map and the wall hint (game/overlay.h)
//   sound           the frame's samples, to the backend when it plays sound
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game.h"
#include "game/lap_clock.h"
#include "game/lap_course.h"
#include "game/overlay.h"
#include "game/sound_feed.h"
#include "game/time_trial.h"
#include "game/track_choice.h"
#include "game/track_menu.h"
#include "input/key_feed.h"
#include "sound/synth.h"

// What a program asks of its drive.
struct drive_setup {
  const char* asset_dir = nullptr;      // the pictures' folder; nullptr or "": the current one
  const track_choice* track = nullptr;  // nullptr: track 1
  // Keys handed to the keyboard, each byte before the car step of its frame;
  // they must outlive the drive. nullptr: none.
  const std::vector<key_event>* script = nullptr;
  // The player's keys drive the car, and each is written down at the frame
  // whose car step saw it. Otherwise only Esc (which ends the drive, as
  // closing the window does), G and N (the ghost's and the map's, which no
  // car reads) of the player's keys reach the game. With a script as well, the script is the
  // start of what is written down (a test playing the player).
  bool player_drives = false;
  bool rules_only = false;  // nothing looks at the pictures: no drawing, no screen's lines
  long frame_limit = 0;     // the drive ends after this many frames; 0: only by Esc
  bool timed = false;       // the time trial runs
  bool trial_line = false;  // its line shows under the status line
  // The track's best lap read, proved, raced as the ghost (ghost_of_best) and
  // replaced by a faster one.
  bool keep_best = false;
  bool ghost_of_best = false;
  bool ghost_shown = true;  // the ghost shows from the start; G shows or hides it
  bool sound_kept = false;  // every frame's samples made, also when the backend plays none
  // The layer over the shown picture (game/overlay.h) is filled each frame:
  // the map (shown from the start or not), and the wall hint's lines.
  bool overlay = false;
  overlay_setup shown;
  // The player's Enter is kept from the game and asks for a restart
  // (drive::restart_asked), which the program makes with drive_restart
  // between two frames.
  bool restart_key = false;
  // The track menu (game/track_menu.h) on T, over the picture, with the
  // player's keys; open at the start (menu_at_start) until a track is picked.
  // Enter on it sets menu.picked, and the program restarts the drive there.
  bool track_menu = false;
  bool menu_at_start = false;
  // The player's Esc ends the drive on the press, even when let go within
  // the frame's wait (the window and the page); otherwise, as the game always
  // read it, only when a frame sees it held.
  bool esc_on_press = false;
};

struct drive {
  game_state game;
  drive_setup setup;
  std::unique_ptr<lap_course> road;  // the track's lap course, built at start-up
  // The player's lap clock, the one the time trial and the sound both read,
  // and what the latest frame's race step left on it.
  lap_clock clock;
  lap_event lap_event_now;
  lap_result lap;    // with kLapDone: the lap
  bool lap_started;  // the player left the line in the latest frame
  time_trial trial;
  sound_feed sound;
  screen_overlay overlay;
  int16_t samples[kMaxFrameSamples];  // the latest frame's sound
  int sample_count;                   // 0: none was made
  key_feed script;                    // the script's keys on their way in
  bool delivering;                    // one of them is being handed over
  std::vector<key_event> recorded;    // the player's keys, with player_drives
  bool ended;                         // the last frame has run: later keys reach no frame
  bool restart_asked;                 // the player pressed Enter since the drive (re)started
  bool esc_tapped;                    // Esc was pressed: this frame is the last
  track_menu menu;
  bool letting_go;  // the driving keys held are let go as the menu opens
};

// Start-up: the game (game_start), the lap course, the clock, the sound, the
// time trial, then the watch on the keyboard. The drive must stay where it
// is until drive_end; it is big, so programs keep it in static storage.
void drive_start(drive* d, const drive_setup& setup);

// One frame, as above. Returns false once the drive is over: the player asked
// to quit, or the frame limit is reached; that frame is then whole.
bool drive_frame(drive* d);

// The run again from the start line, between two frames, on the same
// display: the drive as drive_start leaves it (a new recording, the time
// trial and its best lap read again, the first frame as a fresh start's), on
// `track` when given (it must outlive the drive) or the same track. The
// driving keys the player still holds are pressed again in the new run's
// first frame, so that the recording holds what the car sees. The program
// then races again what it races beside the player (its ghosts).
void drive_restart(drive* d, const track_choice* track = nullptr);

// While the frame loop stands (the window paused): when G or N was pressed
// since the last frame, the ghosts or the map shown or hidden and the screen
// drawn again from the race as that frame left it; the race does not move.
void drive_redraw(drive* d);

// Shutdown: the watch on the keyboard removed, then game_end.
void drive_end(drive* d);
