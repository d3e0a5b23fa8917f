#include "game/time_trial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/overlay.h"
#include "game/rules_drive.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

constexpr int kLineRow = 2;  // the character row under the status line

void seconds_of(long frames, char* out, int size) { format_lap_seconds(frames, out, size); }

// Finds the track's best lap and proves it; a bad file is set aside.
void open_best(time_trial* t, const track& course) {
  const std::string folder = best_lap_folder();
  if (folder.empty()) {
    plat_message("no HOME or XDG_DATA_HOME: best laps are not kept");
    return;
  }
  const std::string path = best_lap_path(folder, track_id(course.map));
  std::string note;
  const best_read found = open_best_lap(path, course, &t->best, &note);
  if (!note.empty()) plat_message("%s", note.c_str());
  if (found == best_read::kStuck) return;  // never written over
  t->best_path = path;
  t->have_best = found == best_read::kProved;
}

// A lap that beats the kept one becomes the best at once, with the keys of
// the run so far, and waits in to_keep for the program to keep it after the
// frame (the frame itself touches no file); true when the best lap changed.
bool take_if_best(time_trial* t, const lap_result& lap, const game_state& g) {
  const track& course = g.course;
  if (!t->run_keys) return false;
  long sectors[kSectors];
  lap_sectors(lap, sectors);
  if (t->have_best && lap.frames() >= t->best.lap.frames()) {
    // A slower lap may still better a sector: kept with the best lap, which stays.
    if (t->best_path.empty() || !better_sectors(t->best.sectors, sectors)) return false;
    if (t->to_keep.path.empty() || t->to_keep.sectors_only)
      t->to_keep = lap_to_keep{t->best_path, t->best, true};
    else  // a new best waits to be kept: with these sectors
      better_sectors(t->to_keep.best.sectors, t->best.sectors);
    return false;
  }
  if (t->best_path.empty()) {
    // The start, or a lap that could not be kept, said why no best lap can be kept here.
    t->lap_not_kept |= t->keeping;
    return false;
  }
  const best_lap before = t->best;
  const bool had_best = t->have_best;
  t->best = best_lap_of(track_id(course.map), track_option(g.chosen, true), lap, *t->run_keys);
  if (had_best) better_sectors(t->best.sectors, before.sectors);
  t->have_best = true;
  t->best_ghost_due = false;
  t->to_keep = lap_to_keep{t->best_path, t->best};
  return true;
}

}  // namespace

void gap_words(long gap, char* out, int size) {
  char by[24];
  seconds_of(std::labs(gap), by, sizeof by);
  std::snprintf(out, static_cast<size_t>(size), "%s%s", gap < 0 ? "-" : gap > 0 ? "+" : "", by);
}

void split_line(int split, long frames, long target_frames, char* out, int size) {
  char at[24], gap[kGapWordsSize];
  seconds_of(frames, at, sizeof at);
  const size_t room = static_cast<size_t>(size);
  if (target_frames <= 0) {
    std::snprintf(out, room, "Split %d %s s", split, at);
    return;
  }
  gap_words(frames - target_frames, gap, sizeof gap);
  std::snprintf(out, room, "Split %d %s s  %s", split, at, gap);
}

void lap_line(long lap_number, long frames, long target_frames, long best_frames, char* out,
              int size) {
  char time[24], gap[kGapWordsSize + 2] = "", best[24];
  seconds_of(frames, time, sizeof time);
  if (target_frames > 0) {
    char words[kGapWordsSize];
    gap_words(frames - target_frames, words, sizeof words);
    std::snprintf(gap, sizeof gap, "  %s", words);
  }
  const size_t room = static_cast<size_t>(size);
  if (best_frames == frames) {
    std::snprintf(out, room, "Lap %ld %s s%s, equal to your best", lap_number, time, gap);
    return;
  }
  if (best_frames <= 0 || best_frames > frames) {  // none before, or beaten
    std::snprintf(out, room, "Lap %ld %s s%s, the best", lap_number, time, gap);
    return;
  }
  seconds_of(best_frames, best, sizeof best);
  std::snprintf(out, room, "Lap %ld %s s%s (best %s)", lap_number, time, gap, best);
}

void best_line(long best_frames, char* out, int size) {
  char best[24];
  seconds_of(best_frames, best, sizeof best);
  std::snprintf(out, static_cast<size_t>(size), "Best lap on this track %s s", best);
}

void trial_start(time_trial* t, game_state* g, const lap_course* road, bool keep_best,
                 bool show_ghost, const std::vector<key_event>* run_keys) {
  t->road = road;
  t->best_path.clear();
  t->have_best = false;
  t->keeping = keep_best;
  t->lap_not_kept = false;
  t->run_keys = run_keys;
  t->fastest = 0;
  t->line[0] = '\0';
  t->line_frames = 0;
  t->then[0] = '\0';
  t->medals = track_medals(g->chosen);
  t->medal_words[0] = '\0';
  t->medal_frames = 0;
  for (int i = 0; i < kMostGhosts; ++i) t->ghosts[i] = ghost_car{}, t->ghost_names[i].clear();
  t->g_presses = 0;
  t->live_gap = 0;
  t->live_gap_known = false;
  t->farthest = 0;
  t->farthest_at = 0;
  t->best_slot = keep_best && show_ghost ? 0 : -1;
  t->ghost_count = t->best_slot >= 0 ? 1 : 0;
  t->to_keep = lap_to_keep{};
  t->best_ghost_due = false;
  if (t->best_slot >= 0) t->ghost_names[0] = "best";
  if (!keep_best) return;
  open_best(t, g->course);
  if (t->best_slot >= 0 && t->have_best)
    ghost_prepare(&t->ghosts[0], g, *road, t->best.keys, t->best.lap);
}

bool trial_race_ghost(time_trial* t, game_state* g, const std::vector<key_event>& keys,
                      std::string* why, const std::string& name) {
  lap_result fastest;
  if (!rules_fastest_lap(g->course, *t->road, keys, &fastest)) {
    *why = "its keys drive no lap on this track";
    return false;
  }
  if (!ghost_prepare(&t->ghosts[0], g, *t->road, keys, fastest)) {
    *why = "the race has no room for a ghost";
    return false;
  }
  if (t->best_slot == 0) t->best_slot = -1;  // this lap stays the first ghost
  if (t->ghost_count == 0) t->ghost_count = 1;
  t->ghost_names[0] = name;
  return true;
}

std::string ghost_name(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".keys") == 0)
    name.resize(name.size() - 5);
  return name.substr(0, kGhostNameColumns);
}

bool trial_replace_ghost(time_trial* t, game_state* g, int slot, const std::vector<key_event>& keys,
                         const std::string& name, std::string* why) {
  lap_result fastest;
  if (slot < 0 || slot >= t->ghost_count) {
    *why = "no such ghost";
    return false;
  }
  if (!rules_fastest_lap(g->course, *t->road, keys, &fastest)) {
    *why = "its keys drive no lap on this track";
    return false;
  }
  if (!ghost_prepare(&t->ghosts[slot], g, *t->road, keys, fastest)) {
    *why = "the race has no room for a ghost";
    return false;
  }
  if (t->best_slot == slot) t->best_slot = -1, t->best_ghost_due = false;
  t->ghost_names[slot] = name;
  return true;
}

bool trial_add_ghost(time_trial* t, game_state* g, const std::vector<key_event>& keys,
                     const std::string& name, std::string* why, int before) {
  if (t->ghost_count >= kMostGhosts) {
    *why = "at most " + std::to_string(kMostGhosts) + " ghosts race at once";
    return false;
  }
  lap_result fastest;
  if (!rules_fastest_lap(g->course, *t->road, keys, &fastest)) {
    *why = "its keys drive no lap on this track";
    return false;
  }
  // G shows or hides them all alike.
  const bool shown = t->ghosts[0].shown;
  // A car a dropped ghost left in the race (trial_drop_ghosts) is taken again.
  const int spare = t->ghosts[t->ghost_count].car;
  // Before the best lap's slot, which moves on by one.
  int at = t->best_slot >= 0 ? t->best_slot : t->ghost_count;
  if (before >= 0 && before < at) at = before;
  for (int i = t->ghost_count; i > at; --i)
    t->ghosts[i] = std::move(t->ghosts[i - 1]), t->ghost_names[i] = t->ghost_names[i - 1];
  t->ghosts[at] = ghost_car{};
  t->ghosts[at].car = spare;
  if (t->best_slot >= 0) ++t->best_slot;
  ++t->ghost_count;
  t->ghosts[at].shown = shown;
  t->ghost_names[at] = name;
  if (!ghost_prepare(&t->ghosts[at], g, *t->road, keys, fastest)) {
    *why = "the race has no room for a ghost";
    return false;
  }
  return true;
}

bool trial_set_ghost(time_trial* t, game_state* g, int slot, const std::vector<key_event>& keys,
                     const std::string& name, std::string* why) {
  if (slot >= 0 && slot < t->ghost_count) return trial_replace_ghost(t, g, slot, keys, name, why);
  if (slot == t->ghost_count && slot < kMostGhosts) return trial_add_ghost(t, g, keys, name, why);
  *why = "no such ghost";
  return false;
}

void trial_drop_ghosts(time_trial* t, game_state* g, int count) {
  if (count < 0) count = 0;
  for (int i = count; i < t->ghost_count; ++i) {
    ghost_car& ghost = t->ghosts[i];
    if (ghost.car >= 0) {  // hidden and still: no keys reach it
      g->car_look[ghost.car] = kCarHidden;
      g->car_feeds[ghost.car] = key_feed{nullptr, 0, 0};
      std::memset(g->car_keys[ghost.car], 0, sizeof g->car_keys[ghost.car]);
    }
    ghost.ends_after = -1;
    t->ghost_names[i].clear();
  }
  if (t->best_slot >= count) t->best_slot = -1, t->best_ghost_due = false;
  if (count < t->ghost_count) t->ghost_count = count;
  if (count == 0) t->live_gap_known = false;
}

bool trial_believe_best(time_trial* t, const game_state& g, const std::vector<key_event>& keys,
                        std::string* why) {
  lap_result fastest;
  if (!rules_fastest_lap(g.course, *t->road, keys, &fastest)) {
    *why = "its keys drive no lap on this track";
    return false;
  }
  t->best = best_lap_of(track_id(g.course.map), track_option(g.chosen, true), fastest, keys);
  t->have_best = true;
  return true;
}

const lap_result* trial_target(const time_trial* t) {
  if (t->ghosts[0].car >= 0) return &t->ghosts[0].lap;
  return t->have_best ? &t->best.lap : nullptr;
}

void trial_after_frame(time_trial* t, game_state* g, const lap_clock& clock, lap_event event,
                       const lap_result& lap, bool lap_started) {
  if (lap_started) {
    // A faster lap that another run kept, found while the ghost was on its way.
    if (t->best_ghost_due && t->best_slot >= 0)
      ghost_prepare(&t->ghosts[t->best_slot], g, *t->road, t->best.keys, t->best.lap);
    t->best_ghost_due = false;
    for (int i = 0; i < t->ghost_count; ++i) ghost_start_lap(&t->ghosts[i], g, g->frame - 1);
  }
  if (t->medal_frames > 0) --t->medal_frames;
  if (t->line_frames > 0 && --t->line_frames == 0 && t->then[0]) {
    std::snprintf(t->line, sizeof t->line, "%s", t->then);
    t->then[0] = '\0';
    t->line_frames = kTrialLineFrames;
  }
  // The target of this lap, as it was when the lap began.
  const lap_result* target = trial_target(t);
  if (event == kSplitPassed) {
    const int k = clock.splits_done;
    split_line(k, clock.split_frames[k - 1], target ? target->splits[k - 1] : 0, t->line,
               sizeof t->line);
    t->line_frames = kTrialLineFrames;
  } else if (event == kLapDone) {
    const long target_frames = target ? target->frames() : 0;
    // The best before this lap: the one kept, or this run's when it is faster.
    long best = t->fastest;
    if (t->have_best && (best == 0 || t->best.lap.frames() < best)) best = t->best.lap.frames();
    // The next lap races the new best.
    if (take_if_best(t, lap, *g) && t->best_slot >= 0)
      ghost_prepare(&t->ghosts[t->best_slot], g, *t->road, t->best.keys, t->best.lap);
    if (t->fastest == 0 || lap.frames() < t->fastest) t->fastest = lap.frames();
    lap_line(lap.number, lap.frames(), target_frames, best, t->line, sizeof t->line);
    t->line_frames = kTrialLineFrames;
    medal_line(lap.frames(), t->medals, t->medal_words, sizeof t->medal_words);
    t->medal_frames = t->medal_words[0] ? kTrialLineFrames : 0;
  }
  // Before the first lap the line holds the best to beat, while the car
  // waits on the line and a few seconds after it sets off.
  const bool before_first = clock.laps_done == 0 && clock.phase != kLapping;
  if (before_first && t->have_best && event == kNoEvent) {
    best_line(t->best.lap.frames(), t->line, sizeof t->line);
    t->line_frames = kTrialLineFrames;
  }
  // The live gap to the first ghost: the frames between the two reaching the
  // farthest the car has come on this lap.
  if (lap_started) t->farthest = 0, t->farthest_at = 0;
  if (clock.phase == kLapping) {
    const race_car& car = g->race.cars[0];
    const uint16_t d = course_distance(*t->road, car.body.x, car.body.y);
    if (d != kNoRoad && d > t->farthest)
      t->farthest = d, t->farthest_at = clock.frame - 1 - clock.lap_start;
  }
  const ghost_car& first = t->ghosts[0];
  t->live_gap_known = clock.phase == kLapping && first.car >= 0 && first.ends_after >= 0 &&
                      ghost_gap(first, t->farthest_at, t->farthest, &t->live_gap);
  for (int i = 0; i < t->ghost_count; ++i) ghost_after_frame(&t->ghosts[i], g, t->g_presses);
  t->g_presses = 0;
}

void trial_add_to_line(time_trial* t, const char* text) {
  const size_t used = std::strlen(t->line);
  if (t->line_frames > 0 && used + 2 + std::strlen(text) <= kTrialLineColumns) {
    std::snprintf(t->line + used, sizeof t->line - used, "  %s", text);
  } else if (t->line_frames > 0) {
    std::snprintf(t->then, sizeof t->then, "%s", text);
    return;
  } else {
    std::snprintf(t->line, sizeof t->line, "%s", text);
  }
  t->line_frames = kTrialLineFrames;
}

void show_trial_line(const char* text) {
  plat_gotoxy(1, kLineRow);
  plat_cprintf("%.*s", kTrialLineColumns, text);  // one row of the screen at most
}

void show_trial(const time_trial* t) {
  if (t->line_frames > 0) show_trial_line(t->line);
}

void show_trial_medal(const time_trial* t) {
  if (t->medal_frames > 0) {
    overlay_line_at(plat_overlay(), kLineRow + 1, 8, t->medal_words);
  } else if (t->live_gap_known) {
    char words[kGapWordsSize];
    gap_words(t->live_gap, words, sizeof words);
    overlay_line_at(plat_overlay(), kLineRow + 1, 8, words);
  }
}
