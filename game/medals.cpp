/*
 * Turns an author time into target times and grades a lap's frames against them. Targets come from
 * medal_times_of, directly or through track_medals; medal_for picks the best one met, and
 * medal_line words it with the next target up. Throughout, a time of 0 means the track lacks that
 * medal.
 */
#include "game/medals.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "game/lap_clock.h"
#include "track/track_list.h"

namespace {
// Adding 99 before the division rounds up: 1001 frames with 3 per cent give 103202 / 100 = 1032,
// where the exact figure is 1031.03.
long with_margin(long author, long per_cent) { return (author * (100 + per_cent) + 99) / 100; }
}  // namespace

medal_times medal_times_of(long author) {
  medal_times m;
  if (author <= 0) return m;
  m.author = author;
  m.gold = with_margin(author, kGoldMargin);
  m.silver = with_margin(author, kSilverMargin);
  m.bronze = with_margin(author, kBronzeMargin);
  return m;
}

medal_times track_medals(const track_choice& track) {
  // A picture of the player's own is not looked up by number; a number that finds no track gives
  // all-zero times too.
  const builtin_track* t = track.file.empty() ? find_builtin_track(track.number) : nullptr;
  return t ? medal_times_of(t->author_frames) : medal_times{};
}

bool has_medals(const medal_times& m) {
  return m.author > 0 || m.gold > 0 || m.silver > 0 || m.bronze > 0;
}

medal medal_for(long frames, const medal_times& m) {
  if (frames <= 0) return medal::kNone;
  // Best first; a medal whose time is 0 the track has not.
  for (const medal earned : {medal::kAuthor, medal::kGold, medal::kSilver, medal::kBronze})
    if (medal_time(earned, m) > 0 && frames <= medal_time(earned, m)) return earned;
  return medal::kNone;
}

const char* medal_name(medal m) {
  switch (m) {
    case medal::kAuthor:
      return "Author";
    case medal::kGold:
      return "Gold";
    case medal::kSilver:
      return "Silver";
    case medal::kBronze:
      return "Bronze";
    case medal::kNone:
      break;
  }
  return "";
}

long medal_time(medal m, const medal_times& times) {
  switch (m) {
    case medal::kAuthor:
      return times.author;
    case medal::kGold:
      return times.gold;
    case medal::kSilver:
      return times.silver;
    case medal::kBronze:
      return times.bronze;
    case medal::kNone:
      break;
  }
  return 0;
}

void medal_line(long frames, const medal_times& times, char* out, int size) {
  const size_t room = static_cast<size_t>(size);
  if (!has_medals(times)) {
    std::snprintf(out, room, "%s", "");
    return;
  }
  const medal earned = medal_for(frames, times);
  // The next medal up that the track has, if any.
  medal next = earned;
  // Steps up the enum, whose values must run from worst to best. With no author time, a gold lap
  // stops at kAuthor with time 0, which the test below catches.
  while (next != medal::kAuthor) {
    next = static_cast<medal>(static_cast<int>(next) + 1);
    if (medal_time(next, times) > 0) break;
  }
  // has_medals has passed, so a lap without a medal does find a target above it and cannot end
  // here with an empty name.
  if (next == earned || medal_time(next, times) <= 0) {
    std::snprintf(out, room, "%s medal", medal_name(earned));
    return;
  }
  char at[24];
  format_lap_seconds(medal_time(next, times), at, sizeof at);
  std::string next_name = medal_name(next);
  next_name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(next_name[0])));
  std::snprintf(out, room, "%s medal  %s %s s", earned == medal::kNone ? "No" : medal_name(earned),
                next_name.c_str(), at);
}
