// The map checks. The car moves less than a texel a frame in each axis at
// once and only the texel it lands on counts, so it passes between two
// texels that touch only at a corner: every way here is eight-connected.
#include "trackcheck/map_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>

#include "fpu/fpu.h"
#include "game/lap_rule.h"
#include "track/track.h"
#include "trackcheck/colour_key.h"
#include "trackcheck/narrowest_cut.h"

namespace {

constexpr int kSide = kTrackSize;
// How near the finish line the way round it must stay to count as a way round
// the line, not the lap: the lap leaves the line far behind.
constexpr int kNearLine = 4;
// Texels round the start (in each axis) that a way off the map starts from.
constexpr int kStartArea = 4;
// A gap wider than this is no gap: no wall closes the road there. Under the
// 40 texels round the start's area, so that an open map is never a gap.
constexpr int kWidestGap = 30;

std::string at(map_point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
map_point point_of(int i) { return {i % kSide, i / kSide}; }

// Breadth-first search over eight neighbours from `from`, through texels that
// `pass` admits; stops at the first texel `goal` accepts and returns it, or
// -1. *came holds each reached texel's predecessor (from's is from).
template <typename Pass, typename Goal>
int search(int from, Pass pass, Goal goal, std::vector<int>* came) {
  came->assign(kSide * kSide, -1);
  std::deque<int> todo{from};
  (*came)[from] = from;
  while (!todo.empty()) {
    const int i = todo.front();
    todo.pop_front();
    if (goal(i)) return i;
    const int x = i % kSide, y = i / kSide;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
        const int n = ny * kSide + nx;
        if ((*came)[n] < 0 && pass(n)) (*came)[n] = i, todo.push_back(n);
      }
  }
  return -1;
}

std::vector<map_point> path_to(const std::vector<int>& came, int to) {
  std::vector<map_point> path;
  for (int i = to; i >= 0; i = came[i] == i ? -1 : came[i]) path.push_back(point_of(i));
  std::reverse(path.begin(), path.end());
  return path;
}

struct checker {
  const uint8_t* map;
  track_pose start;
  std::vector<finding> out;

  bool wall(int i) const { return is_wall(map[i]); }
  bool finish(int i) const { return is_finish_line(map[i]); }
  bool open(int i) const { return !wall(i) && !finish(i); }
  static bool on_edge(int i) {
    const int x = i % kSide, y = i / kSide;
    return x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
  }
  void add(const char* check, bool ok, const std::string& text, std::vector<map_point> marks = {},
           std::vector<map_point> path = {}) {
    out.push_back({check, ok, text, std::move(marks), std::move(path)});
  }
};

// The first open texel off the finish line from the start along (dx, dy), and
// one more texel on where the road allows, so the car is clearly off it.
// Returns -1 with *stop set where a wall or the edge came first.
int off_the_line(const checker& c, double dx, double dy, map_point* stop) {
  double x = c.start.x, y = c.start.y;
  for (int step = 0; step < 4 * 60; ++step, x += dx / 4, y += dy / 4) {
    const int col = static_cast<int>(std::floor(x)), row = static_cast<int>(std::floor(y));
    *stop = {col, row};
    if (col < 0 || row < 0 || col >= kSide || row >= kSide) return -1;
    const int i = row * kSide + col;
    if (c.wall(i)) return -1;
    if (c.open(i)) {
      const int c2 = static_cast<int>(std::floor(x + dx)),
                r2 = static_cast<int>(std::floor(y + dy));
      if (c2 >= 0 && r2 >= 0 && c2 < kSide && r2 < kSide && c.open(r2 * kSide + c2))
        return r2 * kSide + c2;
      return i;
    }
  }
  return -1;
}

// The palette number of a colour, and the colour key's word for it if it has one.
std::string colour_words(int colour) {
  const std::string key = key_words(static_cast<uint8_t>(colour));
  return "colour " + std::to_string(colour) +
         (key.empty() ? "" : ", " + key + " in the colour key");
}

void check_start(checker* c, int s, lap_fault fault) {
  const map_point p = point_of(s);
  const int colour = c->map[s];
  const std::string words = lap_fault_words(fault, c->start);
  if (c->finish(s))
    c->add("start", true, "the car starts at " + at(p) + " on the finish line", {p});
  else if (c->wall(s))
    c->add("start", false, words + " (" + colour_words(colour) + "): the car cannot move", {p});
  else
    c->add("start", false,
           words + ": the car stands on " + colour_words(colour) + "; the line is colours " +
               std::to_string(kFinishFirst) + " to " + std::to_string(kFinishLast),
           {p});
}

// Where a way off the map starts from: the start, the finish line it stands
// on and the road round it, so that the narrowest place between them and the
// edge is never a ring drawn round the start itself.
std::vector<int> start_area(const checker& c, int s) {
  std::vector<int> came;
  const map_point p = point_of(s);
  search(
      s,
      [&](int i) {
        const map_point q = point_of(i);
        return !c.wall(i) &&
               ((std::abs(q.x - p.x) <= kStartArea && std::abs(q.y - p.y) <= kStartArea) ||
                (c.finish(i) && c.finish(s)));
      },
      [](int) { return false; }, &came);
  std::vector<int> area;
  for (int i = 0; i < kSide * kSide; ++i)
    if (came[i] >= 0) area.push_back(i);
  return area;
}

void check_walls(checker* c, int s) {
  std::vector<int> came;
  const int edge = search(
      s, [c](int i) { return !c->wall(i); }, checker::on_edge, &came);
  if (edge < 0) {
    c->add("walls", true, "the walls are closed: no way leads from the start off the map");
    return;
  }
  std::vector<map_point> path = path_to(came, edge);
  const map_point edge_at = path.back();
  // The gap is the narrowest place every way off the map squeezes through;
  // the way drawn leaves the walled road where it crosses it.
  const std::vector<int> cut = narrowest_cut(c->map, start_area(*c, s), kWidestGap);
  if (cut.empty()) {
    c->add("walls", false, "no wall closes the road: the car drives off the map at " + at(edge_at),
           {edge_at}, std::move(path));
    return;
  }
  std::vector<bool> in_cut(kSide * kSide, false);
  for (int i : cut) in_cut[i] = true;
  map_point gap = edge_at;
  for (const map_point& p : path)
    if (in_cut[p.y * kSide + p.x]) {
      gap = p;
      break;
    }
  const std::string across = cut.size() == 1 ? "one texel" : std::to_string(cut.size()) + " texels";
  c->add("walls", false,
         "a gap in the wall at " + at(gap) + ", " + across +
             " across, lets the car off the map at " + at(edge_at),
         {gap, edge_at}, std::move(path));
}

// Texels within kNearLine of a finish-line texel.
std::vector<bool> near_the_line(const checker& c) {
  std::vector<bool> near(kSide * kSide, false);
  for (int i = 0; i < kSide * kSide; ++i) {
    if (!c.finish(i)) continue;
    const int x = i % kSide, y = i / kSide;
    for (int dy = -kNearLine; dy <= kNearLine; ++dy)
      for (int dx = -kNearLine; dx <= kNearLine; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide) near[ny * kSide + nx] = true;
      }
  }
  return near;
}

// The verdict is the game's own rule (way_round: a lap can be timed); the
// search here finds the way to draw, and where the road ends when there is none.
void check_loop(checker* c, int ahead, int behind, const std::vector<bool>& near, bool way_round) {
  // The way must leave the line's neighbourhood on its way, or it is only a
  // way round the end of the line, which the finish check reports. Each
  // texel is searched twice: before and after the way has left it.
  constexpr int kLayer = kSide * kSide;
  std::vector<int> came(2 * kLayer, -1);
  std::vector<int> steps(2 * kLayer, 0);
  std::deque<int> todo{ahead};
  came[ahead] = ahead;
  int found = -1, farthest = ahead;
  while (!todo.empty() && found < 0) {
    const int s = todo.front();
    todo.pop_front();
    const int i = s % kLayer, x = i % kSide, y = i / kSide;
    if (steps[s] > steps[farthest]) farthest = s;
    for (int dy = -1; dy <= 1 && found < 0; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
        const int n = ny * kSide + nx;
        if (!c->open(n)) continue;
        const int layer = (s >= kLayer || !near[n]) ? 1 : 0;
        const int ns = layer * kLayer + n;
        if (came[ns] >= 0) continue;
        came[ns] = s, steps[ns] = steps[s] + 1, todo.push_back(ns);
        if (ns == kLayer + behind) {
          found = ns;
          break;
        }
      }
  }
  const map_point a = point_of(ahead), b = point_of(behind);
  if (!way_round) {
    const map_point end = point_of(farthest % kLayer);
    c->add("loop", false,
           lap_fault_words(lap_fault::no_way_round, c->start) + ": from " + at(a) +
               " it ends near " + at(end) + ", short of " + at(b) + " behind the line",
           {a, b, end});
    return;
  }
  if (found < 0) {
    c->add("loop", true,
           "the road leads from " + at(a) + " just ahead of the line to " + at(b) +
               " behind it only round the end of the line");
    return;
  }
  std::vector<map_point> path;
  for (int s = found;; s = came[s]) {
    path.push_back(point_of(s % kLayer));
    if (came[s] == s) break;
  }
  std::reverse(path.begin(), path.end());
  const std::string text = "the road leads round from " + at(a) + " just ahead of the line to " +
                           at(b) + " behind it, " + std::to_string(path.size()) + " texels";
  c->add("loop", true, text, {}, std::move(path));
}

// The game's rule speaks first where it finds the way back too short for a
// lap; the search here, within a few texels of the line, finds the way to draw.
void check_finish(checker* c, int ahead, int behind, const std::vector<bool>& near,
                  lap_fault fault) {
  std::vector<int> came;
  const int round = search(
      behind, [&](int i) { return c->open(i) && near[i]; }, [ahead](int i) { return i == ahead; },
      &came);
  const std::string rule =
      fault == lap_fault::way_too_short ? lap_fault_words(fault, c->start) + ": " : "";
  if (round < 0) {
    if (rule.empty())
      c->add("finish", true, "the finish line runs from wall to wall: the car must cross it");
    else
      c->add("finish", false, rule + "the car can cross the line without driving round");
    return;
  }
  std::vector<map_point> path = path_to(came, round);
  const map_point past = path[path.size() / 2];
  const std::string text =
      rule + "the car can drive round the finish line instead of across it, past " + at(past);
  c->add("finish", false, text, {past}, std::move(path));
}

}  // namespace

std::vector<finding> check_map(const uint8_t* map, const track_pose& start) {
  checker c{map, start, {}};
  auto course = std::make_unique<lap_course>();
  build_lap_course(course.get(), map, start.heading);
  const lap_fault fault = lap_fault_of(map, start, *course);
  if (fault == lap_fault::start_off_map) {
    c.add("start", false, lap_fault_words(fault, start));
    return c.out;
  }
  const int s = static_cast<int>(start.y) * kSide + static_cast<int>(start.x);
  check_start(&c, s, fault);
  check_walls(&c, s);
  if (!c.finish(s)) return c.out;  // the rest is about the line the car stands on

  const fpu_sin_cos along = fpu_sincos(start.heading);
  const double dx = along.sin, dy = along.cos;
  map_point stop_ahead{}, stop_behind{};
  const int ahead = off_the_line(c, dx, dy, &stop_ahead);
  const int behind = off_the_line(c, -dx, -dy, &stop_behind);
  if (ahead < 0 || behind < 0) {
    const map_point stop = ahead < 0 ? stop_ahead : stop_behind;
    const std::string no_road = std::string("no road ") + (ahead < 0 ? "ahead of" : "behind") +
                                " the line: along the car's heading it ends at a wall at " +
                                at(stop);
    c.add(
        "loop", false,
        fault == lap_fault::no_way_round ? lap_fault_words(fault, start) + "; " + no_road : no_road,
        {stop});
    return c.out;
  }
  const std::vector<bool> near = near_the_line(c);
  check_loop(&c, ahead, behind, near, fault != lap_fault::no_way_round);
  check_finish(&c, ahead, behind, near, fault);
  return c.out;
}

std::vector<bool> reachable_texels(const uint8_t* map, int from) {
  std::vector<int> came;
  search(
      from, [map](int i) { return !is_wall(map[i]); }, [](int) { return false; }, &came);
  std::vector<bool> reach(kTrackTexels);
  for (int i = 0; i < kTrackTexels; ++i) reach[i] = came[i] >= 0;
  return reach;
}
