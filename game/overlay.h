// What the game shows over its own picture, in the layer of
// machine/machine.h (plat_overlay), never in video memory: the map of the
// track with the cars' dots (N hides or shows it), and the way off a wall
// when the car is stuck against one. Filled anew after every frame by the
// programs that show it to a player (the game, the page, a replay in the
// window); the runner's pictures never see it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/lap_course.h"
#include "game/time_trial.h"
#include "game/track_inset.h"
#include "game/wall_hint.h"

// Lines of words over the sky (the wall hint, the first screen's keys) run
// from the screen's second column for at most this many characters, so that
// they end short of the map in the top right corner.
inline constexpr int kSkyLineLeft = 8;
inline constexpr size_t kSkyLineColumns = (kInsetLeft - kSkyLineLeft) / 8;  // 30

struct overlay_setup {
  bool map_shown = true;
  // The lines that tell the way off a wall in the player's own keys; none:
  // no such hint (a replay, where the keys are not the player's).
  std::vector<std::string> wall_hint;
};

struct screen_overlay {
  std::unique_ptr<track_inset> inset;
  bool map_shown = true;
  bool n_held = false;
  int n_presses = 0;  // presses of N since the last frame, counted by the drive's key filter
  wall_hint wall;
  std::vector<std::string> wall_words;
};

// The map made for the track game_start has set up, its road the course of
// the lap. Called once, before the first frame.
void overlay_start(screen_overlay* overlay, const game_state& g, const lap_course& road,
                   const overlay_setup& setup);

// Each ghost's colour, by its place among the ghosts (the first is the
// target): its dot on the map, its mark over its car on the picture and its
// line in the legend.
inline constexpr uint8_t kGhostColour[kMostGhosts] = {kInsetGhost, 11, 10};  // magenta, cyan, green
// The legend's first row, under the map, and the rows of the marks over the
// ghosts' cars.
inline constexpr int kLegendRow = 11;
// The row of the track's name on the first screen: the last over the sky,
// left of the legend, clear of the first screen's keys.
inline constexpr int kTrackNameRow = 11;
inline constexpr int kGhostMarkWidth = 5, kGhostMarkHeight = 3;

// After each frame: N, the wall hint, and the layer drawn anew from the race
// as the frame left it, with the ghosts of the trial (nullptr: none) marked,
// dotted on the map and named in the legend while they show.
void overlay_frame(screen_overlay* overlay, const game_state& g, const time_trial* trial = nullptr);

// Where the mark over a ghost's car goes on the picture: its tip's column
// and row, false when the car is out of view.
bool ghost_mark_at(const game_state& g, int car, int* column, int* row);

// The whole layer see-through again, when the drive ends.
void overlay_clear();

// The lines that tell the way off a wall with these keys ("Down/S",
// "Left/A", "Right/D"): "Stuck: hold Down/S to back off", "and steer with Left/A or",
// "Right/D", each at most kSkyLineColumns characters where the keys allow.
std::vector<std::string> wall_hint_words(const std::string& brake, const std::string& left,
                                         const std::string& right);

// A line of text in the layer, centred on a row of the 40 x 25 character
// cells, light on dark cells as the console writes; at most 40 characters.
void overlay_line(uint8_t* layer, int row, const std::string& text);
// The same from pixel column left, cut at the screen's edge.
void overlay_line_at(uint8_t* layer, int row, int left, const std::string& text);
// A box of one colour in the layer, cut at the screen's edges.
void overlay_box(uint8_t* layer, int left, int top, int width, int height, uint8_t colour);
