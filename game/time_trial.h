// The time trial beside the game: the player's laps timed to the frame, the
// line under the status line that shows the best to beat before the first
// lap and each split and lap for a few seconds, the track's best lap kept,
// and its ghost. It reads the race and never changes how the player's car
// goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/game.h"
#include "game/ghost.h"
#include "game/lap_clock.h"
#include "game/medals.h"

inline constexpr int kTrialLineFrames = 55;   // about three seconds at 18.2 frames a second
inline constexpr int kTrialLineColumns = 40;  // the screen's row of characters
inline constexpr int kMostGhosts = 3;         // ghosts racing beside the player at once

struct time_trial {
  const lap_course* road;  // the track's, as the drive built it
  // The kept best lap of this track; best_path empty: none is kept this run.
  std::string best_path;
  bool keeping;       // asked to keep the best lap
  bool lap_not_kept;  // a lap to keep was driven and could not be kept
  bool have_best;
  best_lap best;
  long fastest;  // frames of the fastest lap of this run; 0: none yet
  // The keys of the run so far, as a best lap would keep them.
  const std::vector<key_event>* run_keys;
  // The second line and the frames it still shows for.
  char line[96];
  int line_frames;
  // Words added while a line shows that has no room for them: shown alone
  // once it is over. "": none.
  char then[96];
  // The track's medals, and the words of the medal a lap just earned, shown
  // over the picture for the line's time (medal_frames).
  medal_times medals;
  char medal_words[48];
  int medal_frames;
  // The ghosts raced, in order: the first is the target of the gaps. Each
  // slot's car is -1 while it races nothing (the best lap's slot before
  // there is a best), and its name is the legend's.
  ghost_car ghosts[kMostGhosts];
  std::string ghost_names[kMostGhosts];
  int ghost_count;  // slots taken, the best lap's among them
  int best_slot;    // the slot that races the best lap kept, a new best taking over; -1: none
  int g_presses;    // presses of G since the last frame, counted by the drive's key filter
  // The live gap to the target while a lap is on: frames behind it (below 0:
  // ahead) where the car is now. live_gap_known false: none to show.
  long live_gap;
  bool live_gap_known;
  uint16_t farthest;  // the farthest road distance of the car on this lap
  long farthest_at;   // and the frame of the lap (0: its first) it got there
  // A new best, taken at once, for the program to keep after the frame
  // (trial_take_lap_to_keep); a newer one replaces it until it is taken.
  lap_to_keep to_keep;
  // A faster lap kept by another run came while the best lap's ghost was on
  // its way: it races from the player's next lap.
  bool best_ghost_due;
};

// Starts the trial after game_start, on the track's lap course road: (keep_best)
// the best lap read, proved and raced as a ghost (show_ghost). Messages about
// the kept file go to stderr through plat_message.
void trial_start(time_trial* trial, game_state* g, const lap_course* road, bool keep_best,
                 bool show_ghost, const std::vector<key_event>* run_keys);

// Races the fastest lap that these keys (a whole run, from frame 0) drive on
// the track as the first ghost, the target, instead of the best lap kept,
// from the player's next lap on (a first ghost already racing gives way to
// it). False with *why when they drive no lap. Called after trial_start.
bool trial_race_ghost(time_trial* trial, game_state* g, const std::vector<key_event>& keys,
                      std::string* why, const std::string& name = "ghost");

// Races the fastest lap these keys drive as one more ghost, named in the
// legend: after the ghosts added before it (or in slot `before`, when that is
// earlier, the later ones moving on by one) and before the best lap's, so that
// ghosts given by name come first. False with *why when they drive no lap or
// kMostGhosts race already.
bool trial_add_ghost(time_trial* trial, game_state* g, const std::vector<key_event>& keys,
                     const std::string& name, std::string* why, int before = -1);

// Races the fastest lap these keys drive in the ghost slot `slot` instead of
// the lap it raced, from the player's next lap on, named anew; the best lap's
// slot then races the best lap no more. False with *why when they drive no
// lap or there is no such slot.
bool trial_replace_ghost(time_trial* trial, game_state* g, int slot,
                         const std::vector<key_event>& keys, const std::string& name,
                         std::string* why);

// Races the fastest lap these keys drive in ghost slot `slot`: one racing
// (trial_replace_ghost), or the next free one (trial_add_ghost), for a
// program that sets its ghosts one by one as their laps come in (the page).
// False with *why when they drive no lap or there is no such slot.
bool trial_set_ghost(time_trial* trial, game_state* g, int slot, const std::vector<key_event>& keys,
                     const std::string& name, std::string* why);

// The ghosts from slot `count` on race no more, at once: their cars hidden and
// kept in the race for ghosts set later (the race has room for kMostGhosts).
void trial_drop_ghosts(time_trial* trial, game_state* g, int count);

// A key script's name in the legend: its file's name without the folders and
// ".keys", at most kGhostNameColumns characters.
inline constexpr size_t kGhostNameColumns = 8;
std::string ghost_name(const std::string& path);

// The best lap to beat, kept by the program itself (the page, in the browser)
// rather than in a file: the fastest lap these keys drive on the track, once
// driven. False with *why when they drive none; the best is then unchanged.
bool trial_believe_best(time_trial* trial, const game_state& g, const std::vector<key_event>& keys,
                        std::string* why);

// After each frame is drawn, from the player's lap clock as the frame's rules
// step left it (its event, a lap done in lap, and whether the player left the
// line in this frame): the line, a lap that beats the best kept, the ghost
// started with the player's lap and G toggling it.
void trial_after_frame(time_trial* trial, game_state* g, const lap_clock& clock, lap_event event,
                       const lap_result& lap, bool lap_started);

// The new best lap the trial took and left to be kept (to_keep), moved into
// *lap; false when none waits. The program calls it after drive_frame and
// keeps the lap (keep_handed_lap), on a thread of its own or at once.
bool trial_take_lap_to_keep(time_trial* trial, lap_to_keep* lap);

// What keeping a handed lap came to, told in one line through plat_message
// and taken in, on the frame's thread between two frames: kBeaten, the
// faster lap another run kept becomes the best (its ghost racing from the
// player's next lap), unless the trial holds one as fast; kNotKept, no later
// lap is handed over (the lap stays this run's best) and lap_not_kept is set.
// A lap of another track (the drive started again elsewhere) is only told.
void trial_lap_kept(time_trial* trial, game_state* g, const lap_kept& done);

// Both, on the frame's thread after drive_frame, for a program that keeps
// its laps as they come (the runner): the lap kept before the next frame.
void trial_keep_lap_now(time_trial* trial, game_state* g);

// The lap the player's gaps are to, the target: the ghost's lap while a
// ghost races, else the best lap kept (or believed); nullptr: none.
const lap_result* trial_target(const time_trial* trial);

// The text of the line for a split or a lap just done, with the gap to the
// target's split or lap (target_frames 0: no target) and, for a lap, the
// player's best before it (best_frames 0: none yet), in words that cannot be
// taken for the status line's "Lap: 4" (its lap time in units of 18 frames):
// "Split 2 23.45 s  -0.31", "Lap 3 41.27 s  +0.66 (best 40.61)", "Lap 1 41.27
// s, the best", "Lap 2 41.27 s, equal to your best"; and before the first lap, the best to beat:
// "Best lap on this track 39.80 s". A gap is the frames between the two in seconds, "-" ahead, "+"
// behind, none when level.
// Room for a gap's words: a sign and seconds_of's at most 23 characters.
inline constexpr int kGapWordsSize = 25;
void gap_words(long gap_frames, char* out, int size);
void split_line(int split, long frames, long target_frames, char* out, int size);
void lap_line(long lap_number, long frames, long target_frames, long best_frames, char* out,
              int size);
void best_line(long best_frames, char* out, int size);

// Adds words to the end of the line while it shows ("Lap 3 done in 41.27 s"
// then "Rank 4 of 37" that came later) for the line's full time from now;
// when the row has no room for both, the words show alone after the line
// (as they do at once when no line shows).
void trial_add_to_line(time_trial* trial, const char* text);

// Writes the line on the visible screen, in the character row under the
// status line, after the frame is presented: never into the off-screen frame.
void show_trial_line(const char* text);
// The trial's line, while it shows: one of the screen's own lines.
void show_trial(const time_trial* trial);
// The medal of the lap just done, while it shows, else the live gap to the
// target ("-0.31"), under the trial's line in the layer over the picture
// (plat_overlay), never in video memory.
void show_trial_medal(const time_trial* trial);
