// The time trial's new best laps, kept by the program after the frame: the
// lap handed over, and what keeping it came to taken back in.
#include <utility>

#include "game/time_trial.h"
#include "system/system.h"

bool trial_take_lap_to_keep(time_trial* t, lap_to_keep* lap) {
  if (t->to_keep.path.empty()) return false;
  *lap = std::move(t->to_keep);
  t->to_keep = lap_to_keep{};
  return true;
}

void trial_lap_kept(time_trial* t, game_state* g, const lap_kept& done) {
  char seconds[24], faster[24];
  format_lap_seconds(done.best.lap.frames(), seconds, sizeof seconds);
  if (!done.note.empty()) plat_message("%s", done.note.c_str());
  // The drive may have started again on another track since it was handed over.
  const bool this_track = done.path == t->best_path;
  switch (done.outcome) {
    case best_kept::kNotKept:
      plat_message("%s (the lap of %s s is not kept)", done.error.c_str(), seconds);
      if (this_track) t->best_path.clear();  // one line is enough
      t->lap_not_kept = true;
      return;
    case best_kept::kBeaten:
      format_lap_seconds(done.kept.lap.frames(), faster, sizeof faster);
      if (!done.sectors_only)
        plat_message("the lap of %s s is not kept: %s holds one of %s s, kept by another run",
                     seconds, done.path.c_str(), faster);
      break;
    case best_kept::kKept:
      plat_message("best lap on this track, %s s, kept in %s", seconds, done.path.c_str());
      return;
  }
  // A newer lap of this run, handed over since, may be faster still.
  if (!this_track || (t->have_best && t->best.lap.frames() < done.kept.lap.frames())) return;
  // The same lap kept again for its sectors: they are the trial's already.
  if (done.sectors_only && t->have_best && t->best.lap.frames() == done.kept.lap.frames() &&
      t->best.lap.first_frame == done.kept.lap.first_frame)
    return;
  best_lap taken = done.kept;
  if (t->have_best) better_sectors(taken.sectors, t->best.sectors);  // this run's since
  t->best = taken;
  t->have_best = true;
  if (t->best_slot < 0) return;
  // The ghost races it from the player's next lap: now, unless it has set
  // off since its lap was last set (ghost_prepare would stop it on the way).
  ghost_car& ghost = t->ghosts[t->best_slot];
  if (ghost.car >= 0 && ghost.ends_after >= 0)
    t->best_ghost_due = true;
  else
    ghost_prepare(&ghost, g, *t->road, t->best.keys, t->best.lap);
}

void trial_keep_lap_now(time_trial* t, game_state* g) {
  lap_to_keep lap;
  if (trial_take_lap_to_keep(t, &lap)) trial_lap_kept(t, g, keep_handed_lap(lap, g->course));
}
