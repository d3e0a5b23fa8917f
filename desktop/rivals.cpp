/*
 * Keeps the laps raced beside the player in step with the time trial's ghost slots. rivals_start
 * resets the state, then laps are added singly or from the known list. An index in raced is used
 * as the trial's slot number, so both must change together.
 */
#include "desktop/rivals.h"

#include <algorithm>

#include "system/system.h"

bool best_lap_races(const settings& s) {
  return races(s, ghost_kind::kBest) || races(s, ghost_kind::kRecord) ||
         races(s, ghost_kind::kNext);
}

// With 2 files and ghosts = record, author, the author lap gets 2 + 1 = 3, and a kind not listed
// gets 4, behind them all.
int rival_order(const settings& s, size_t files, ghost_kind kind, bool picked) {
  if (picked) return -1;
  for (size_t i = 0; i < s.ghosts.size(); ++i)
    if (s.ghosts[i] == kind) return static_cast<int>(files + i);
  return static_cast<int>(files + s.ghosts.size());
}

void rivals_start(rivals* r, const settings& s) {
  r->raced.clear();
  r->best_stands_in = !races(s, ghost_kind::kBest) && best_lap_races(s);
}

bool rivals_race(rivals* r, time_trial* t, game_state* g, const rival& one, bool quiet) {
  std::string why;
  const bool from_board =
      !one.file && (one.kind == ghost_kind::kRecord || one.kind == ghost_kind::kNext);
  if (from_board && r->best_stands_in && t->best_slot >= 0) {
    // In the best lap's place, the last.
    if (!trial_replace_ghost(t, g, t->best_slot, one.keys, one.name, &why)) {
      if (!quiet) plat_message("%s: %s", one.about.c_str(), why.c_str());
      return false;
    }
    r->best_stands_in = false;
    r->raced.push_back(one.order);
    return true;
  }
  // With raced holding 0 and 3, order 2 finds one smaller and goes in at slot 1.
  const int before = static_cast<int>(
      std::count_if(r->raced.begin(), r->raced.end(), [&](int o) { return o < one.order; }));
  if (!trial_add_ghost(t, g, one.keys, one.name, &why, before)) {
    if (!quiet) plat_message("%s: %s", one.about.c_str(), why.c_str());
    return false;
  }
  r->raced.insert(r->raced.begin() + before, one.order);
  return true;
}

// Nothing here empties raced, so rivals_start must come first or the orders would be entered
// twice.
void rivals_race_known(rivals* r, time_trial* t, game_state* g, bool quiet) {
  std::vector<const rival*> in_order;
  for (const rival& one : r->known) in_order.push_back(&one);
  std::stable_sort(in_order.begin(), in_order.end(),
                   [](const rival* a, const rival* b) { return a->order < b->order; });
  for (const rival* one : in_order) rivals_race(r, t, g, *one, quiet);
}

bool rivals_replace(rivals* r, time_trial* t, game_state* g, const rival& one) {
  for (size_t slot = 0; slot < r->raced.size(); ++slot) {
    if (r->raced[slot] != one.order) continue;
    std::string why;
    if (!trial_replace_ghost(t, g, static_cast<int>(slot), one.keys, one.name, &why)) {
      plat_message("%s: %s", one.about.c_str(), why.c_str());
      return false;
    }
    return true;
  }
  return false;
}
