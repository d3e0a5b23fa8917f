/*
 * Fills, steers and draws the list of tracks a player picks from. track_menu_load starts the list
 * afresh and track_menu_add appends to it; both turn a picture into a map and let fill_from_map
 * make the inset and look up the best lap. track_menu_key only changes the menu's state, leaving
 * picked and author for the caller to act on, and track_menu_draw only reads it. Both rely on at
 * being a valid index whenever there are tracks.
 */
#include "game/track_menu.h"

#include <cstring>

#include "assets/builtin.h"
#include "game/best_lap.h"
#include "game/lap_course.h"
#include "game/overlay.h"
#include "gfx/pcx.h"
#include "host/read_file.h"
#include "machine/scan_codes.h"
#include "system/system.h"
#include "track/track_id.h"
#include "track/track_list.h"

namespace {

constexpr uint8_t kKeyT = 0x14;
// Character rows the menu covers: under the first screen's keys, to the
// screen's foot.
constexpr int kPanelTop = 9, kPanelRows = 16;             // to row 24, the screen's last
// Three columns take 312 of the screen's 320 pixels, so a wider column would not fit three times.
constexpr int kColumnWidth = 104;                         // pixels a track's column takes
constexpr int kMapTop = kPanelTop * 8 + 12;               // the maps' first row of pixels
// The maps cover pixel rows 84 to 150, so the name goes on character row 19, which starts at pixel
// 152. The four rows after it end at row 23, just above the panel's last line.
constexpr int kTextRow = (kMapTop + kInsetSide) / 8 + 1;  // a track's name, under its map
constexpr uint8_t kPanel = 0, kFrame = kInsetCar;

// R races the author: A is a steering key by default, and the menu sees keys
// as the game does, after the player's bindings.
constexpr uint8_t kKeyR = 0x13;
constexpr int kColumns = 3;  // tracks side by side; more are paged through

// A picture's map, as the game would read it.
void map_of_picture(const uint8_t* bytes, size_t size, uint8_t* map) {
  // Decoded into a frame of its own, so the game's off-screen frame is left alone.
  std::vector<uint8_t> frame(kFrameBytes);
  pcx_decode(bytes, size, frame.data());
  // The frame's lines are kScreenWidth apart and the map's kTrackSize, so the square is copied
  // line by line.
  for (int r = 0; r < kTrackSize; ++r)
    std::memcpy(map + r * kTrackSize, frame.data() + r * kScreenWidth, kTrackSize);
}

// The track's map from its picture, as the game would read it.
bool map_of(const builtin_track& t, const char* asset_dir, uint8_t* map) {
  std::string bytes, why;
  const std::string path = picture_path(asset_dir, t.picture);
  // A file that can be read wins over the built-in picture even when it is damaged, since
  // pcx_decode turns any bytes into a frame.
  if (host_read_file(path, kMaxReadBytes, &bytes, &why)) {
    map_of_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), map);
    return true;
  }
  size_t size = 0;
  const uint8_t* builtin = builtin_picture(t.picture, &size);
  if (!builtin) return false;
  map_of_picture(builtin, size, map);
  return true;
}

// The track's inset and its best lap kept, from its map.
void fill_from_map(menu_track* m, track* course, const std::string& best_folder) {
  // On the heap, as it holds a distance for each texel of the track.
  const auto road = std::make_unique<lap_course>();
  build_lap_course(road.get(), course->map, course->start.heading);
  m->map = std::make_unique<track_inset>();
  build_track_inset(m->map.get(), course->map, *road);
  std::string text, why;
  best_lap best;
  // Each step runs only if the one before it worked, and an empty answer from check_best_lap means
  // the lap was accepted. Otherwise the times stay as the caller left them, at 0.
  if (!best_folder.empty() &&
      host_read_file(best_lap_path(best_folder, track_id(course->map)), kMaxReadBytes, &text,
                     &why) &&
      check_best_lap(text, *course, &best).empty()) {
    m->best_frames = best.lap.frames();
    m->ideal_frames = theoretical_best(best);
    // Needs m->medals set before the call, as the medal is judged against those times.
    m->earned = medal_for(m->best_frames, m->medals);
  }
}

// An outline one pixel thick, lying wholly inside the width x height rectangle.
void ring(uint8_t* layer, int left, int top, int width, int height, uint8_t colour) {
  overlay_box(layer, left, top, width, 1, colour);
  overlay_box(layer, left, top + height - 1, width, 1, colour);
  overlay_box(layer, left, top, 1, height, colour);
  overlay_box(layer, left + width - 1, top, 1, height, colour);
}

}  // namespace

std::string track_name(const track_choice& choice) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept;
  // "maps/mine.pcx" gives "mine.pcx".
  if (!choice.file.empty()) return choice.file.substr(choice.file.find_last_of('/') + 1);
  const builtin_track* t = find_builtin_track(choice.number);
  return t ? t->name : "";
}

std::string track_title(const track_choice& choice) {
  const std::string name = track_name(choice);
  return choice.file.empty() ? "Track " + std::to_string(choice.number) + "  " + name : name;
}

void track_menu_load(track_menu* menu, const char* asset_dir, const std::string& best_folder,
                     const track_choice& at) {
  menu->tracks.clear();
  // Stays on the first track when a file is driven; track_menu_add moves it once that file joins
  // the list.
  menu->at = 0;
  menu->picked = menu->author = menu->extended = false;
  const auto course_owned = std::make_unique<track>();  // large: not on the stack
  track& course = *course_owned;
  for (const builtin_track& t : kBuiltinTracks) {
    menu_track m;
    m.choice = track_choice{t.number, ""};
    m.name = t.name;
    m.medals = track_medals(m.choice);
    m.author_lap = true;
    // The size before the push is the index this track is about to get.
    if (at.file.empty() && at.number == t.number) menu->at = static_cast<int>(menu->tracks.size());
    // A track without a map is still listed; its map is null and track_menu_draw leaves the place
    // blank.
    if (map_of(t, asset_dir, course.map)) fill_from_map(&m, &course, best_folder);
    menu->tracks.push_back(std::move(m));
  }
}

bool track_menu_add(track_menu* menu, menu_track m, const std::string& best_folder,
                    const track_choice& at) {
  std::string bytes, why;
  // Tested before the menu is touched, so a failure leaves it unchanged. There is no built-in
  // picture to fall back on here.
  if (m.choice.file.empty() || !host_read_file(m.choice.file, kMaxReadBytes, &bytes, &why))
    return false;
  const auto course_owned = std::make_unique<track>();
  map_of_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), course_owned->map);
  // fill_from_map writes these only when it finds a lap, so old values from the caller would
  // otherwise stay.
  m.best_frames = m.ideal_frames = 0;
  m.earned = medal::kNone;
  fill_from_map(&m, course_owned.get(), best_folder);
  if (at.file == m.choice.file) menu->at = static_cast<int>(menu->tracks.size());
  menu->tracks.push_back(std::move(m));
  return true;
}

bool track_menu_key(track_menu* menu, uint8_t byte) {
  if (byte == kKeyT) {
    menu->open = !menu->open;
    menu->picked = false;
    return true;
  }
  // The press that closed the menu was taken here, so the release that follows is taken as well.
  if (!menu->open) return byte == (kKeyT | kKeyReleased);
  if (byte == kKeyEsc) return false;  // quits, as ever
  if (byte == kKeyExtended) {
    menu->extended = true;
    return true;
  }
  menu->extended = false;
  const int count = static_cast<int>(menu->tracks.size());
  // With no tracks the remainders below would divide by zero and tracks[at] would not exist.
  if (count == 0) return true;
  // Adding count - 1 steps back without going negative: from 0 of 3 tracks, (0 + 3 - 1) % 3 = 2,
  // the last.
  if (byte == kKeyLeft || byte == kKeyUp) menu->at = (menu->at + count - 1) % count;
  if (byte == kKeyRight || byte == kKeyDown) menu->at = (menu->at + 1) % count;
  // Clears author, so an earlier R does not carry over to this pick.
  if (byte == kKeyEnter) menu->picked = true, menu->author = false;
  if (byte == kKeyR && menu->tracks[static_cast<size_t>(menu->at)].author_lap)
    menu->picked = menu->author = true;
  return true;
}

void track_menu_draw(const track_menu& menu, uint8_t* layer) {
  if (!menu.open) return;
  overlay_box(layer, 0, kPanelTop * 8, kScreenWidth, kPanelRows * 8, kPanel);
  overlay_line(layer, kPanelTop, "Arrows choose a track  T closes");
  overlay_line(layer, kPanelTop + kPanelRows - 1, "Enter drives  R races its author");
  const int count = static_cast<int>(menu.tracks.size());
  // The page of three the arrows are on.
  const int shown = count < kColumns ? count : kColumns;
  // Puts the chosen track in the middle, then holds the window inside the list. With 5 tracks and
  // at = 4 it starts at 3, then is pulled back to 2, showing tracks 2 to 4.
  int first_shown = menu.at - kColumns / 2;
  if (first_shown > count - shown) first_shown = count - shown;
  if (first_shown < 0) first_shown = 0;
  // Centres the columns shown: three start at pixel 4, a single one at 108.
  const int first = (kScreenWidth - shown * kColumnWidth) / 2;
  if (first_shown > 0) overlay_line_at(layer, kTextRow, 0, "<");
  if (first_shown + shown < count) overlay_line_at(layer, kTextRow, kScreenWidth - 8, ">");
  for (int i = first_shown; i < first_shown + shown; ++i) {
    const menu_track& m = menu.tracks[static_cast<size_t>(i)];
    const int left = first + (i - first_shown) * kColumnWidth;
    const int map_left = left + (kColumnWidth - kInsetSide) / 2;
    if (m.map)
      for (int y = 0; y < kInsetSide; ++y)
        for (int x = 0; x < kInsetSide; ++x) {
          const uint8_t p = m.map->picture[y * kInsetSide + x];
          // The panel is opaque, so see-through pixels take its colour instead of being skipped.
          layer[(kMapTop + y) * kScreenWidth + map_left + x] = p == kOverlayClear ? kPanel : p;
        }
    const auto centred = [&](int row, const std::string& text) {
      // At most 12 characters, 96 of the column's 104 pixels, which keeps the text clear of its
      // neighbours and of the "<" and ">" at the screen's edges.
      const std::string cut = text.substr(0, kColumnWidth / 8 - 1);
      overlay_line_at(layer, row, left + (kColumnWidth - 8 * static_cast<int>(cut.size())) / 2,
                      cut);
    };
    const auto time_of = [](const char* what, long frames) {
      char seconds[24] = "-";
      if (frames > 0) format_lap_seconds(frames, seconds, sizeof seconds);
      return std::string(what) + " " + seconds;
    };
    centred(kTextRow, m.name);
    centred(kTextRow + 1, time_of("best", m.best_frames));
    centred(kTextRow + 2, time_of("ideal", m.ideal_frames));
    // The row stays empty without a record, so the medal keeps its place in every column.
    if (m.record_frames > 0) centred(kTextRow + 3, time_of("record", m.record_frames));
    const char* earned = medal_name(m.earned);
    centred(kTextRow + 4, *earned                ? std::string(earned) + " medal"
                          : has_medals(m.medals) ? "no medal"
                                                 : "");
    // The frame runs from pixel row 82 to 191; the panel's last line of text starts at 192.
    if (i == menu.at)
      ring(layer, left + 2, kMapTop - 2, kColumnWidth - 4, (kTextRow + 5) * 8 + 2 - kMapTop,
           kFrame);
  }
}
