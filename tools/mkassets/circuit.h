// The track as written in its source: the road's centreline through a few
// points, the kerbs, the finish line, the colours of the ground and what
// stands on it, and the legend beside the map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkassets/source_text.h"
#include "track/track.h"

struct circuit_point {
  double x, y;   // texel coordinates: x the column, y the row
  double width;  // of the road, kerb to kerb
};

struct forest {
  int x0, y0, x1, y1;     // the rectangle the trees are scattered in
  int count;              // trees wanted; fewer where the road leaves no room
  int smallest, largest;  // canopy radius range, texels
};

struct legend_text {
  int x, y, scale;
  uint8_t colour;
  std::string text;
};

struct legend_swatch {
  std::string kind;  // "kerb", "finish", "road", "tree"
  int x, y;
};

// The ground's colours by what they paint. None may be a wall colour or a
// finish-line colour (track/track.h).
struct ground_colours {
  uint8_t snow, drift, speck, bank;           // off the road
  uint8_t road, road_light, road_dark, mark;  // the road's ice and its tyre marks
  uint8_t canopy, canopy_light, canopy_dark, tree_snow, shadow;  // trees from above
};

struct circuit {
  std::vector<circuit_point> points;  // in driving order; the road closes on itself
  std::vector<int> point_lines;       // the source line of each point, for messages
  int kerb = 0;                       // width of the striped wall along each edge
  double stripe = 0;                  // length of one kerb stripe along the road
  int border = 0;                     // width of the wall round the map's edge
  int bank = 0;                       // width of the ploughed snow outside each kerb
  double finish_x = 0, finish_y = 0, finish_length = 0;  // across the road nearest (x, y)
  int finish_line = 0;  // where the finish was written, for messages
  uint32_t seed = 0;    // of every scatter: snow, ice and trees
  ground_colours colours{};
  std::vector<forest> forests;
  std::vector<legend_text> texts;
  std::vector<legend_swatch> swatches;
  int minimap_x = -1, minimap_y = -1;  // the half-size map in the legend, if any
};

// Reads the circuit. On failure returns false with *error naming the file
// and line.
bool parse_circuit(const source_file& source, circuit* track, std::string* error);

// A point of the centreline, sampled every quarter texel or so.
struct road_sample {
  double x, y, width;
  double s;       // distance along the centreline from the first point
  double tx, ty;  // unit tangent, in driving order
  int point;      // the point the curve left last
};

// The closed centreline: a smooth curve drawn by the points, close to each.
// *length is the distance once round.
std::vector<road_sample> sample_centreline(const circuit& track, double* length);

// Checks that the road stays on the map with room for its kerbs, and that no
// two parts of it run so close that their kerbs would merge. On failure
// returns false with *error saying where.
bool check_circuit(const source_file& source, const circuit& track,
                   const std::vector<road_sample>& samples, double length, std::string* error);
