/*
 * Draws the map, the ghosts' marks and legend, and lines of words into the plat_overlay layer, one
 * byte a pixel. overlay_start builds the map and resets the state, and has to come first, since
 * without an inset no map is drawn. overlay_frame then updates the map switch and the wall hint,
 * wipes the layer and draws back to front: map, ghosts, the player's dot, words. The text and box
 * helpers do the clipping at the screen's edges for their callers.
 */
#include "game/overlay.h"

#include <cstring>

#include "fpu/fpu.h"
#include "game/lap_clock.h"
#include "game/track_menu.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "system/system.h"
#include "view/sprite.h"

namespace {
constexpr int kWallHintRow = 4;  // over the sky, where the first screen's keys were
}  // namespace

std::vector<std::string> wall_hint_words(const std::string& brake, const std::string& left,
                                         const std::string& right) {
  const std::string text =
      "Stuck: hold " + brake + " to back off and steer with " + left + " or " + right;
  // Word by word into lines.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The 1 is the joining space. "Stuck: hold Down/S to back off" is exactly 30 characters and
    // still fits; "and steer with Left/A or" is 24, and " Right/D" would make 32, so that word
    // starts a new line. A word longer than a line is kept whole on its own.
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= kSkyLineColumns)
      lines.back() += " " + word;
    else if (!word.empty())
      lines.push_back(word);
    at = end + 1;
  }
  return lines;
}

void overlay_start(screen_overlay* o, const game_state& g, const lap_course& road,
                   const overlay_setup& setup) {
  // The inset is allocated once; a later start rebuilds it in place for the new track.
  if (!o->inset) o->inset = std::make_unique<track_inset>();
  build_track_inset(o->inset.get(), g.course.map, road);
  o->map_shown = setup.map_shown;
  o->n_held = false;
  o->n_presses = 0;
  o->wall = wall_hint{};
  o->wall_words = setup.wall_hint;
  overlay_clear();
}

// Places the car as the race's chase camera sees it. When it is out of view, *column and *row keep
// their old values, so the result must be tested first.
bool ghost_mark_at(const game_state& g, int car, int* column, int* row) {
  const view_pose body = pose_of(g.race.cars[car].body), camera = pose_of(g.race.camera);
  car_placement p;
  if (!place_car(g.half_view_angle, g.row_angle_step, &body, &camera, &p)) return false;
  const int height = trunc16(kCarSpriteHeight * p.scale);
  *column = p.column;
  *row = p.row - (height >> 1) - 2;  // just over the car's top
  return true;
}

namespace {

// A small triangle pointing down at the car, in the ghost's colour.
void draw_ghost_mark(uint8_t* layer, int column, int row, uint8_t colour) {
  for (int k = 0; k < kGhostMarkHeight; ++k) {
    const int half = kGhostMarkWidth / 2 - k;
    overlay_box(layer, column - half, row - k, 2 * half + 1, 1, colour);
  }
}

void draw_ghosts(uint8_t* layer, const game_state& g, const time_trial& t, bool map_shown) {
  int legend_row = kLegendRow;
  for (int i = 0; i < t.ghost_count; ++i) {
    const ghost_car& ghost = t.ghosts[i];
    // A skipped ghost takes no legend row, so the lines below close up, but colours go by i and
    // stay with their ghosts.
    if (ghost.car < 0 || !ghost.shown) continue;
    const uint8_t colour = kGhostColour[i];
    char seconds[24];
    format_lap_seconds(ghost.lap.frames(), seconds, sizeof seconds);
    const std::string line = t.ghost_names[i] + " " + seconds;
    // Right-aligned, ending 3 pixels short of the edge: on a 320-pixel screen a line of 12
    // characters starts at 320 - 3 - 96 = 221, and its colour box at 212.
    const int left = kScreenWidth - 3 - 8 * static_cast<int>(line.size());
    overlay_box(layer, left - 9, legend_row * 8 + 1, 6, 6, colour);
    overlay_line_at(layer, legend_row++, left, line);
    // The legend line is already drawn at this point, so it stays up while the mark and the dot
    // are left out.
    if (g.car_look[ghost.car] != kCarSeeThrough) continue;  // not on its lap
    int column, row;
    if (ghost_mark_at(g, ghost.car, &column, &row)) draw_ghost_mark(layer, column, row, colour);
    if (map_shown)
      draw_inset_dot(layer, g.race.cars[ghost.car].body.x, g.race.cars[ghost.car].body.y, colour);
  }
}

}  // namespace

void overlay_frame(screen_overlay* o, const game_state& g, const time_trial* trial) {
  const bool n_held = key_table[kKeyN] != 0;
  // Only an odd count changes anything: two presses within one frame cancel out, three act as one.
  // The count is cleared so that no press acts twice.
  if (o->n_presses % 2) o->map_shown = !o->map_shown;
  o->n_presses = 0;
  o->n_held = n_held;
  const race_car& player = g.race.cars[0];
  wall_hint_step(&o->wall, player.ground_colour, player.keys[kKeyUp] != 0);

  uint8_t* layer = plat_overlay();
  // Marks, dots and words move or vanish between frames, and nothing else here erases the old
  // ones.
  std::memset(layer, kOverlayClear, kVideoBytes);
  if (o->map_shown && o->inset) {
    draw_track_inset(*o->inset, layer);
    // Without a trial's ghosts, any other car's dot in the first ghost's colour.
    if (!trial)
      for (int i = 1; i < g.race.car_count; ++i)
        if (g.car_look[i] == kCarSeeThrough)
          draw_inset_dot(layer, g.race.cars[i].body.x, g.race.cars[i].body.y, kInsetGhost);
  }
  // The ghosts' dots before the player's, which goes over them.
  if (trial) draw_ghosts(layer, g, *trial, o->map_shown && o->inset);
  if (o->map_shown && o->inset) draw_inset_dot(layer, player.body.x, player.body.y, kInsetCar);
  // The track's name on the first screen, until the car has been off the line a while.
  if (g.race.timer.total_time == 0)
    overlay_line_at(layer, kTrackNameRow, kSkyLineLeft, track_title(g.chosen));
  if (o->wall.shown) {
    int row = kWallHintRow;
    for (const std::string& line : o->wall_words) overlay_line_at(layer, row++, kSkyLineLeft, line);
  }
}

void overlay_clear() { std::memset(plat_overlay(), kOverlayClear, kVideoBytes); }

// Centres by the length that fits: on a 320-pixel screen, 10 characters start at (320 - 80) / 2 =
// 120. Longer text than the row holds starts at 0 and is cut by overlay_line_at.
void overlay_line(uint8_t* layer, int row, const std::string& text) {
  const int columns = kScreenWidth / 8;
  const int length =
      static_cast<int>(text.size()) < columns ? static_cast<int>(text.size()) : columns;
  overlay_line_at(layer, row, (kScreenWidth - 8 * length) / 2, text);
}

void overlay_line_at(uint8_t* layer, int row, int left, const std::string& text) {
  if (row < 0 || row >= kScreenHeight / 8 || left < 0) return;
  // Counts whole cells only, so no glyph runs over the right edge into the next pixel row: from
  // 221 on a 320-pixel screen, 99 / 8 leaves room for 12.
  const int room = (kScreenWidth - left) / 8;
  const int length = static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room;
  for (int i = 0; i < length; ++i) {
    const uint8_t* glyph = plat_glyph(static_cast<unsigned char>(text[i]));
    uint8_t* p = layer + row * 8 * kScreenWidth + left + i * 8;
    // The top bit of each glyph byte is the leftmost pixel. Unset bits are written as 0 rather
    // than skipped, which gives the text its dark cells.
    for (int y = 0; y < 8; ++y, p += kScreenWidth)
      for (int x = 0; x < 8; ++x) p[x] = (glyph[y] & (0x80 >> x)) ? 15 : 0;
  }
}

// Tests each pixel, so a box may lie partly or wholly off the screen, as a mark over a car near an
// edge can.
void overlay_box(uint8_t* layer, int left, int top, int width, int height, uint8_t colour) {
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
        layer[y * kScreenWidth + x] = colour;
}
