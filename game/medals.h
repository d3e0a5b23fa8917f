// The medals of a track: bronze, silver and gold, and the author time above
// them, each a lap's frames. The author time is the auto-driver's lap
// (track/track_list.h); gold is within 3 % of it, a lap a good player
// reaches once the line is learnt, silver within 8 % and bronze within 15 %,
// a clean lap at a careful pace. A lap earns the best medal whose time it
// drives in, or beats.
#pragma once

#include "game/track_choice.h"

enum class medal { kNone, kBronze, kSilver, kGold, kAuthor };

struct medal_times {
  // Each 0 when the track has not that medal: a board's track whose targets
  // come from its table has no author time; all 0, no medals at all.
  long author = 0;
  long gold = 0, silver = 0, bronze = 0;
};

// The per cent over the author time each medal allows.
inline constexpr long kGoldMargin = 3, kSilverMargin = 8, kBronzeMargin = 15;

// The medals that follow from an author time: each the author time plus its
// margin, rounded up to whole frames.
medal_times medal_times_of(long author_frames);

// The medals of the chosen track: a built-in one's; none for a picture of
// the player's own.
medal_times track_medals(const track_choice& track);

// Whether the track has any medal.
bool has_medals(const medal_times& times);

// The medal a lap of `frames` earns: the best whose time it drives in.
medal medal_for(long frames, const medal_times& times);

// "Gold", "Author", ""; the medal's time.
const char* medal_name(medal m);
long medal_time(medal m, const medal_times& times);

// The words at a lap's end for a lap of `frames`: the medal earned and the
// time of the next one up, "Silver medal  gold 53.12 s", "Author medal",
// "No medal  bronze 61.20 s", "Gold medal" on a track with no author time;
// "" when the track has no medals.
void medal_line(long frames, const medal_times& times, char* out, int size);
