#include "game/overlay.h"

#include <cstring>

#include "input/keyboard.h"
#include "machine/machine.h"
#include "system/system.h"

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
  if (!o->inset) o->inset = std::make_unique<track_inset>();
  build_track_inset(o->inset.get(), g.course.map, road);
  o->map_shown = setup.map_shown;
  o->n_held = false;
  o->wall = wall_hint{};
  o->wall_words = setup.wall_hint;
  overlay_clear();
}

void overlay_frame(screen_overlay* o, const game_state& g) {
  const bool n_held = key_table[kKeyN] != 0;
  if (n_held && !o->n_held) o->map_shown = !o->map_shown;
  o->n_held = n_held;
  const race_car& player = g.race.cars[0];
  wall_hint_step(&o->wall, player.ground_colour, player.keys[kKeyUp] != 0);

  uint8_t* layer = plat_overlay();
  std::memset(layer, kOverlayClear, kVideoBytes);
  if (o->map_shown && o->inset) {
    draw_track_inset(*o->inset, layer);
    // The ghost's dot first: the player's goes over it.
    for (int i = 1; i < g.race.car_count; ++i)
      if (g.car_look[i] == kCarSeeThrough)
        draw_inset_dot(layer, g.race.cars[i].body.x, g.race.cars[i].body.y, kInsetGhost);
    draw_inset_dot(layer, player.body.x, player.body.y, kInsetCar);
  }
  if (o->wall.shown) {
    int row = kWallHintRow;
    for (const std::string& line : o->wall_words) overlay_line_at(layer, row++, kSkyLineLeft, line);
  }
}

void overlay_clear() { std::memset(plat_overlay(), kOverlayClear, kVideoBytes); }

void overlay_line(uint8_t* layer, int row, const std::string& text) {
  const int columns = kScreenWidth / 8;
  const int length =
      static_cast<int>(text.size()) < columns ? static_cast<int>(text.size()) : columns;
  overlay_line_at(layer, row, (kScreenWidth - 8 * length) / 2, text);
}

void overlay_line_at(uint8_t* layer, int row, int left, const std::string& text) {
  if (row < 0 || row >= kScreenHeight / 8 || left < 0) return;
  const int room = (kScreenWidth - left) / 8;
  const int length = static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room;
  for (int i = 0; i < length; ++i) {
    const uint8_t* glyph = plat_glyph(static_cast<unsigned char>(text[i]));
    uint8_t* p = layer + row * 8 * kScreenWidth + left + i * 8;
    for (int y = 0; y < 8; ++y, p += kScreenWidth)
      for (int x = 0; x < 8; ++x) p[x] = (glyph[y] & (0x80 >> x)) ? 15 : 0;
  }
}
