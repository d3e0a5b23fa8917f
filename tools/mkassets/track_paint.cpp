// Painting the track from its centreline.
#include "tools/mkassets/track_paint.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gfx/pcx_writer.h"
#include "tools/mkassets/scatter.h"
#include "tools/mkassets/text_paint.h"

namespace {

// The kerbs are striped in the two wall colours, and the finish line is a
// chequer of its first and last colours.
constexpr int kChequer = 2;  // texels a side of a chequer square

// Where each map texel lies against the road: its nearest centreline sample,
// how far from it, and on which side (lateral > 0 to the driver's left).
struct place {
  const road_sample* nearest;
  double distance, lateral;
};

enum class kind { ground, bank, kerb, road };

struct painter {
  const circuit& track;
  double length;
  double finish_s;
  double stripes;  // kerb stripes once round, an even number so none is odd at the close
  uint8_t* picture;
  std::vector<place> places;  // of each map texel, row-major
  std::vector<kind> kinds;
};

place find_place(const std::vector<road_sample>& samples, double x, double y) {
  place p{&samples[0], 1e30, 0};
  for (const road_sample& r : samples) {
    const double d = (x - r.x) * (x - r.x) + (y - r.y) * (y - r.y);
    if (d < p.distance) p.distance = d, p.nearest = &r;
  }
  p.distance = std::sqrt(p.distance);
  const road_sample& r = *p.nearest;
  // The tangent turned a quarter to the left is (ty, -tx) in map coordinates,
  // where a larger heading is a turn to the left.
  p.lateral = (x - r.x) * r.ty - (y - r.y) * r.tx;
  return p;
}

// How far the texel lies along the road past the finish line, -L/2 to L/2.
double past_finish(const painter& p, double s) {
  double d = s - p.finish_s;
  if (d >= p.length / 2) d -= p.length;
  if (d < -p.length / 2) d += p.length;
  return d;
}

uint8_t road_colour(const painter& p, int x, int y, const place& at) {
  const ground_colours& c = p.track.colours;
  const double s = at.nearest->s, u = at.lateral, w = at.nearest->width;
  const double from_finish = past_finish(p, s);
  if (from_finish >= -p.track.finish_length / 2 && from_finish < p.track.finish_length / 2)
    return ((x / kChequer + y / kChequer) & 1) ? kFinishLast : kFinishFirst;
  const uint32_t seed = p.track.seed;
  // Tyre marks: a pair of tracks a car's width apart, wandering across the
  // road and fading in and out along it, so the ice shows which way is forward.
  const double line = (value_noise(seed, 3, s / 40, 0.5) - 0.5) * (w - 8) * 0.9;
  const double on = value_noise(seed, 4, s / 9, 0.5);
  for (double track_u : {line - 1.4, line + 1.4})
    if (std::fabs(u - track_u) < 0.5 && on > 0.38) return c.mark;
  // Polished streaks run along the road; duller patches lie across it.
  if (value_noise(seed, 1, s / 5, u / 1.1) > 0.74) return c.road_light;
  if (value_noise(seed, 2, s / 7, u / 4) < 0.18) return c.road_dark;
  return c.road;
}

uint8_t snow_colour(const painter& p, int x, int y) {
  const ground_colours& c = p.track.colours;
  const uint32_t seed = p.track.seed;
  if (scatter_unit(seed, 6, x, y) < 0.035) return c.speck;
  if (value_noise(seed, 5, x / 9.0, y / 5.0) > 0.68) return c.drift;
  return c.snow;
}

void paint_map(painter* p, const std::vector<road_sample>& samples) {
  const circuit& t = p->track;
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x) {
      const int i = y * kTrackSize + x;
      const place at = find_place(samples, x + 0.5, y + 0.5);
      p->places[i] = at;
      const double half = at.nearest->width / 2;
      uint8_t* out = p->picture + y * kPictureWidth + x;
      if (at.distance <= half) {
        p->kinds[i] = kind::road;
        *out = road_colour(*p, x, y, at);
      } else if (at.distance <= half + t.kerb) {
        const int stripe = static_cast<int>(at.nearest->s / p->length * p->stripes);
        p->kinds[i] = kind::kerb;
        *out = (stripe & 1) ? kWallYellow : kWallBlue;
      } else if (at.distance <= half + t.kerb + t.bank) {
        p->kinds[i] = kind::bank;
        *out = t.colours.bank;
      } else {
        p->kinds[i] = kind::ground;
        *out = snow_colour(*p, x, y);
      }
    }
}

struct tree {
  int x, y, r;
};

bool room_for(const painter& p, const std::vector<tree>& trees, const tree& n) {
  const circuit& t = p.track;
  if (n.x - n.r - 1 < t.border || n.y - n.r - 1 < t.border ||
      n.x + n.r + 1 >= kTrackSize - t.border || n.y + n.r + 1 >= kTrackSize - t.border)
    return false;
  const place& at = p.places[n.y * kTrackSize + n.x];
  if (at.distance - (at.nearest->width / 2 + t.kerb + t.bank) < n.r + 3) return false;
  for (const tree& o : trees)
    if ((o.x - n.x) * (o.x - n.x) + (o.y - n.y) * (o.y - n.y) < (o.r + n.r + 1) * (o.r + n.r + 1))
      return false;
  return true;
}

// Inside a canopy of radius r: a disc, a little fuller than the exact circle
// so that small trees come out round.
bool in_disc(int dx, int dy, int r) { return dx * dx + dy * dy <= r * r + r; }

void paint_trees(painter* p) {
  const circuit& t = p->track;
  const ground_colours& c = t.colours;
  std::vector<tree> trees;
  for (size_t f = 0; f < t.forests.size(); ++f) {
    const forest& fo = t.forests[f];
    scatter_rng rng = scatter_start(t.seed, static_cast<uint32_t>(100 + f));
    int placed = 0;
    for (int attempt = 0; attempt < fo.count * 40 && placed < fo.count; ++attempt) {
      tree n{scatter_pick(&rng, fo.x0, fo.x1), scatter_pick(&rng, fo.y0, fo.y1),
             scatter_pick(&rng, fo.smallest, fo.largest)};
      if (room_for(*p, trees, n)) trees.push_back(n), ++placed;
    }
  }
  auto ground_at = [p](int x, int y) -> uint8_t* {
    if (x < 0 || y < 0 || x >= kTrackSize || y >= kTrackSize) return nullptr;
    if (p->kinds[y * kTrackSize + x] != kind::ground) return nullptr;
    return p->picture + y * kPictureWidth + x;
  };
  // The sun stands to the upper left: shadows fall to the lower right, all of
  // them before any canopy so that no shadow lies over a tree.
  for (const tree& n : trees) {
    const int shift = n.r / 2 + 1;
    for (int dy = -n.r; dy <= n.r; ++dy)
      for (int dx = -n.r; dx <= n.r; ++dx)
        if (in_disc(dx, dy, n.r))
          if (uint8_t* g = ground_at(n.x + dx + shift, n.y + dy + shift)) *g = c.shadow;
  }
  for (size_t k = 0; k < trees.size(); ++k) {
    const tree& n = trees[k];
    for (int dy = -n.r; dy <= n.r; ++dy)
      for (int dx = -n.r; dx <= n.r; ++dx) {
        if (!in_disc(dx, dy, n.r)) continue;
        uint8_t* g = ground_at(n.x + dx, n.y + dy);
        if (!g) continue;
        const int side = dx + dy;
        uint8_t colour = c.canopy;
        if (side * 2 < -n.r) colour = c.canopy_light;
        if (side * 5 > 3 * n.r) colour = c.canopy_dark;
        if (dx * dx + dy * dy < n.r * n.r &&
            scatter_unit(t.seed, 7 + static_cast<int32_t>(k), dx, dy) < 0.16)
          colour = c.tree_snow;
        *g = colour;
      }
  }
}

void paint_border(painter* p) {
  const int b = p->track.border;
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x) {
      if (x >= b && y >= b && x < kTrackSize - b && y < kTrackSize - b) continue;
      // Fence panels of six texels, blue and yellow in turn.
      p->picture[y * kPictureWidth + x] = ((x + y) / 6) & 1 ? kWallYellow : kWallBlue;
    }
}

}  // namespace

// The map at half size: of each 2 x 2 block, the texel that matters most.
void paint_minimap(uint8_t* picture, const std::vector<bool>& road, uint8_t road_colour, int left,
                   int top) {
  auto rank = [&](int x, int y) {
    const uint8_t v = picture[y * kPictureWidth + x];
    if (is_finish_line(v)) return 3;
    if (is_wall(v)) return 2;
    return road[y * kTrackSize + x] ? 1 : 0;
  };
  for (int y = 0; y < kTrackSize / 2; ++y)
    for (int x = 0; x < kTrackSize / 2; ++x) {
      int bx = 2 * x, by = 2 * y;
      for (int k = 1; k < 4; ++k)
        if (rank(2 * x + (k & 1), 2 * y + k / 2) > rank(bx, by))
          bx = 2 * x + (k & 1), by = 2 * y + k / 2;
      uint8_t v = picture[by * kPictureWidth + bx];
      if (rank(bx, by) == 1) v = road_colour;
      const int px = left + x, py = top + y;
      if (px < kPictureWidth && py < kPictureHeight) picture[py * kPictureWidth + px] = v;
    }
}

void paint_swatch(uint8_t* picture, const ground_colours& c, const legend_swatch& s) {
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 12; ++dx) {
      const int x = s.x + dx, y = s.y + dy;
      if (x >= kPictureWidth || y >= kPictureHeight) continue;
      uint8_t v = c.road;
      if (s.kind == "kerb") v = (dx / 3) & 1 ? kWallYellow : kWallBlue;
      if (s.kind == "finish")
        v = ((dx / kChequer + dy / kChequer) & 1) ? kFinishLast : kFinishFirst;
      if (s.kind == "tree") {
        const int ex = dx - 6, ey = dy - 4;
        v = c.snow;
        if (in_disc(ex, ey, 3))
          v = ex + ey < -1 ? c.canopy_light : ex + ey > 2 ? c.canopy_dark : c.canopy;
      }
      picture[y * kPictureWidth + x] = v;
    }
}

void paint_track_picture(const circuit& track, const std::vector<road_sample>& samples,
                         double length, uint8_t* picture) {
  const double finish_s = find_place(samples, track.finish_x, track.finish_y).nearest->s;
  const double stripes = std::fmax(2, 2 * std::floor(length / track.stripe / 2 + 0.5));
  painter paint{track,
                length,
                finish_s,
                stripes,
                picture,
                std::vector<place>(kTrackSize * kTrackSize),
                std::vector<kind>(kTrackSize * kTrackSize)};
  painter* p = &paint;
  std::memset(picture, track.colours.snow, kPictureBytes);
  paint_map(p, samples);
  paint_trees(p);
  paint_border(p);
  if (track.minimap_x >= 0) {
    std::vector<bool> road(kTrackTexels);
    for (int i = 0; i < kTrackTexels; ++i) road[i] = p->kinds[i] == kind::road;
    paint_minimap(picture, road, track.colours.road, track.minimap_x, track.minimap_y);
  }
  for (const legend_swatch& s : track.swatches) paint_swatch(picture, track.colours, s);
  for (const legend_text& t : track.texts) paint_text(picture, t.x, t.y, t.scale, t.colour, t.text);
}
