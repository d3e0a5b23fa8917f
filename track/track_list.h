// The tracks built into the game, in the order a player chooses them: what
// the game's --track N, the runner, the auto-driver and the web page offer.
// Each is a picture of its own name beside the game, else the built-in copy
// compiled in from assets/.
#pragma once

struct builtin_track {
  int number;           // as the player gives it: --track 2
  const char* picture;  // the picture's file name
  const char* name;     // as the legend beside its map writes it
  const char* kind;     // a few words on how it drives
  // The author time: the frames of the auto-driver's lap of it; its medals'
  // times follow from it (game/medals.h).
  long author_frames;
  // That lap's key script: committed as tests/runs/NAME and compiled into the
  // programs from there (assets/builtin.h, game/author_lap.h).
  const char* author_lap;
};

inline constexpr builtin_track kBuiltinTracks[] = {
    {1, "track1.pcx", "Ice Ring", "the first track: straights, a chicane and a hairpin in a wood",
     959, "lap.keys"},
    {2, "track2.pcx", "Frozen Lake", "fast and open: a wide road round a lake, long sweepers", 662,
     "lap-track2.keys"},
    {3, "track3.pcx", "Switchbacks", "tight and technical: five hairpins and two chicanes", 1419,
     "lap-track3.keys"},
};
inline constexpr int kBuiltinTrackCount = sizeof kBuiltinTracks / sizeof kBuiltinTracks[0];

// The built-in track of that number, or nullptr.
constexpr const builtin_track* find_builtin_track(int number) {
  for (const builtin_track& t : kBuiltinTracks)
    if (t.number == number) return &t;
  return nullptr;
}
