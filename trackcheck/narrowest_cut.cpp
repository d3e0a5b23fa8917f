// A maximum flow of cars, one a texel, from the sources to the edge: as many
// ways as can be found that share no texel. Its count is the narrowest
// cross-section's width (Menger), and the texels the last search could enter
// but not pass are that cross-section.
#include "trackcheck/narrowest_cut.h"

#include <deque>

#include "track/track.h"

namespace {

constexpr int kSide = kTrackSize;
// The eight neighbours, ordered so that direction 7 - d is the opposite of d.
constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

struct flow {
  const uint8_t* map;
  std::vector<bool> source;
  std::vector<bool> through;  // a way passes the texel
  std::vector<int8_t> moved;  // ways from texel i to its neighbour d, less those back: i * 8 + d
  std::vector<int> came;      // each node's predecessor in the last search, -1 unreached
  // Node 2i is the texel's way in, 2i + 1 its way out; a way passes from
  // one to the other once.
  static int in(int i) { return 2 * i; }
  static int out(int i) { return 2 * i + 1; }

  int neighbour(int i, int d) const {
    const int x = i % kSide + kDx[d], y = i / kSide + kDy[d];
    if (x < 0 || y < 0 || x >= kSide || y >= kSide || is_wall(map[y * kSide + x])) return -1;
    return y * kSide + x;
  }
  static bool on_edge(int i) {
    const int x = i % kSide, y = i / kSide;
    return x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
  }

  // One more way, if there is one, found in what the ways so far leave
  // free; returns the node at the edge it reaches, or -1.
  int search() {
    came.assign(2 * kTrackTexels, -1);
    std::deque<int> todo;
    for (int i = 0; i < kTrackTexels; ++i)
      if (source[i]) came[in(i)] = in(i), came[out(i)] = out(i), todo.push_back(out(i));
    auto reach = [&](int from, int to) {
      if (came[to] >= 0) return false;
      came[to] = from;
      todo.push_back(to);
      return true;
    };
    while (!todo.empty()) {
      const int node = todo.front();
      todo.pop_front();
      const int i = node / 2;
      if (node == out(i)) {
        if (on_edge(i) && !source[i]) return node;
        if (through[i] && !source[i]) reach(node, in(i));
        for (int d = 0; d < 8; ++d) {
          const int j = neighbour(i, d);
          if (j >= 0) reach(node, in(j));
        }
      } else {
        if (!through[i]) reach(node, out(i));
        // Back along a way that came in here from a neighbour.
        for (int d = 0; d < 8; ++d) {
          const int j = neighbour(i, d);
          if (j >= 0 && moved[i * 8 + d] < 0) reach(node, out(j));
        }
      }
    }
    return -1;
  }

  void add_way(int end) {
    for (int node = end; came[node] != node; node = came[node]) {
      const int from = came[node], i = from / 2, j = node / 2;
      if (i == j) {
        through[i] = node == out(i);
        continue;
      }
      for (int d = 0; d < 8; ++d)
        if (neighbour(i, d) == j) {
          ++moved[i * 8 + d];
          --moved[j * 8 + 7 - d];
        }
    }
  }
};

}  // namespace

std::vector<int> narrowest_cut(const uint8_t* map, const std::vector<int>& sources, int widest) {
  flow f{map,
         std::vector<bool>(kTrackTexels),
         std::vector<bool>(kTrackTexels),
         std::vector<int8_t>(8 * kTrackTexels),
         {}};
  for (int s : sources) f.source[s] = true;
  for (int ways = 0;; ++ways) {
    const int end = f.search();
    if (end < 0) {
      if (ways == 0) return {};
      break;
    }
    if (ways == widest) return {};
    f.add_way(end);
  }
  std::vector<int> cut;
  for (int i = 0; i < kTrackTexels; ++i)
    if (f.came[flow::in(i)] >= 0 && f.came[flow::out(i)] < 0) cut.push_back(i);
  return cut;
}
