// Reading the circuit's source, and the centreline it describes.
#include "tools/mkassets/circuit.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "gfx/pcx_writer.h"

namespace {

struct circuit_parse {
  const source_file& source;
  std::string* error;
  bool fail(int line, const std::string& what) {
    *error = source_error(source, line, what);
    return false;
  }
};

// The ground colours by the names the source gives them.
std::map<std::string, uint8_t ground_colours::*> colour_roles() {
  // This one table decides which role names are accepted, which field each fills and which must be
  // present, so a role added here becomes required in every source.
  return {{"snow", &ground_colours::snow},
          {"drift", &ground_colours::drift},
          {"speck", &ground_colours::speck},
          {"bank", &ground_colours::bank},
          {"road", &ground_colours::road},
          {"road_light", &ground_colours::road_light},
          {"road_dark", &ground_colours::road_dark},
          {"mark", &ground_colours::mark},
          {"canopy", &ground_colours::canopy},
          {"canopy_light", &ground_colours::canopy_light},
          {"canopy_dark", &ground_colours::canopy_dark},
          {"tree_snow", &ground_colours::tree_snow},
          {"shadow", &ground_colours::shadow}};
}

// Walls and the finish line are told apart from the ground by colour alone.
bool is_reserved(long colour) { return is_wall(colour) || is_finish_line(colour); }

std::string reserved_colours() {
  return std::to_string(kWallBlue) + ", " + std::to_string(kWallYellow) + ", " +
         std::to_string(kFinishFirst) + ".." + std::to_string(kFinishLast);
}

// Reads the numbers after the directive word into out, each within its range.
bool numbers(circuit_parse* p, const source_line& line, size_t count, const double* low,
             const double* high, double* out) {
  // The directive word itself is one of the words, hence count + 1. Too many numbers are refused
  // just like too few.
  if (line.words.size() != count + 1) {
    std::ostringstream m;
    m << "'" << line.words[0] << "' takes " << count << (count == 1 ? " number" : " numbers");
    return p->fail(line.number, m.str());
  }
  for (size_t i = 0; i < count; ++i) {
    std::string what;
    // low, high and out must each hold at least count entries. Values before a bad one have
    // already been written to out.
    if (!parse_real(line.words[i + 1], low[i], high[i], &out[i], &what))
      return p->fail(line.number, line.words[0] + ": " + what);
  }
  return true;
}

bool whole(circuit_parse* p, const source_line& line, size_t count, const double* low,
           const double* high, int* out) {
  // Room for eight values limits count to 8; the longest directive, forest, has 7.
  double v[8];
  if (!numbers(p, line, count, low, high, v)) return false;
  for (size_t i = 0; i < count; ++i) {
    // The range was checked in numbers, so once the value is known to be whole the cast to int
    // loses nothing, provided the caller's bounds fit an int.
    if (v[i] != std::floor(v[i]))
      return p->fail(line.number,
                     line.words[0] + ": '" + line.words[i + 1] + "' is not a whole number");
    out[i] = static_cast<int>(v[i]);
  }
  return true;
}

// Handles one directive. Points, forests, texts and swatches may come any number of times and are
// appended in source order; a colour may come once per role, and the remaining directives once
// each, which seen keeps track of.
bool parse_line(circuit_parse* p, const source_line& line, circuit* t,
                std::set<std::string>* seen) {
  const std::string& w = line.words[0];
  const double kMap = kTrackSize;
  // The legend's places: anywhere on the picture.
  const double kRight = kPictureWidth - 1, kBottom = kPictureHeight - 1;
  int n[8];
  double r[8];
  if (w == "point") {
    const double lo[] = {0, 0, 8}, hi[] = {kMap, kMap, 40};
    if (!numbers(p, line, 3, lo, hi, r)) return false;
    t->points.push_back({r[0], r[1], r[2]});
    // Grows in step with points, so the same index gives the source line of a point for later
    // messages.
    t->point_lines.push_back(line.number);
    return true;
  }
  if (w == "forest") {
    const double lo[] = {0, 0, 0, 0, 0, 1, 1}, hi[] = {kMap, kMap, kMap, kMap, 200, 6, 6};
    if (!whole(p, line, 7, lo, hi, n)) return false;
    // The two corners must differ in both directions, while SMALLEST may equal LARGEST.
    if (n[2] <= n[0] || n[3] <= n[1] || n[6] < n[5])
      return p->fail(line.number,
                     "forest: expected X0 Y0 X1 Y1 COUNT SMALLEST LARGEST, "
                     "X0 < X1, Y0 < Y1, SMALLEST <= LARGEST");
    t->forests.push_back({n[0], n[1], n[2], n[3], n[4], n[5], n[6]});
    return true;
  }
  if (w == "text") {
    const double lo[] = {0, 0, 1, 0}, hi[] = {kRight, kBottom, 4, 255};
    if (line.words.size() < 6)
      return p->fail(line.number, "expected 'text X Y SCALE COLOUR WORDS...'");
    // The directive word and its four numbers are copied into a line of their own, because whole
    // refuses a line with more words than it expects.
    source_line head{line.number, {line.words.begin(), line.words.begin() + 5}};
    if (!whole(p, head, 4, lo, hi, n)) return false;
    std::string text = line.words[5];
    // The words are joined by single blanks, whatever spacing the source had between them.
    for (size_t i = 6; i < line.words.size(); ++i) text += " " + line.words[i];
    t->texts.push_back({n[0], n[1], n[2], static_cast<uint8_t>(n[3]), text});
    return true;
  }
  if (w == "swatch") {
    static const std::set<std::string> kinds = {"kerb", "finish", "road", "tree"};
    if (line.words.size() != 4 || !kinds.count(line.words[1]))
      return p->fail(line.number, "expected 'swatch KIND X Y', KIND kerb, finish, road or tree");
    const double lo[] = {0, 0}, hi[] = {kRight, kBottom};
    // Drops the KIND word so that only the two numbers remain for whole to count and check; the
    // messages still carry the line's number.
    source_line xy{line.number, {"swatch", line.words[2], line.words[3]}};
    if (!whole(p, xy, 2, lo, hi, n)) return false;
    t->swatches.push_back({line.words[1], n[0], n[1]});
    return true;
  }
  if (w == "colour") {
    const auto roles = colour_roles();
    if (line.words.size() != 3 || !roles.count(line.words[1])) {
      std::string names;
      for (const auto& [name, member] : roles) names += (names.empty() ? "" : ", ") + name;
      return p->fail(line.number, "expected 'colour ROLE INDEX', ROLE one of " + names);
    }
    long index = 0;
    std::string what;
    if (!parse_int(line.words[2], 0, 255, &index, &what))
      return p->fail(line.number, "colour " + line.words[1] + ": " + what);
    // A ground colour from this set would be taken for a wall or for the finish line wherever it
    // was painted.
    if (is_reserved(index))
      return p->fail(line.number, "colour " + line.words[1] + ": " + line.words[2] +
                                      " is a wall or finish-line colour (" + reserved_colours() +
                                      ")");
    // The prefix keeps roles apart from directives in the shared set: 'bank' is both a colour role
    // and a directive of its own.
    if (!seen->insert("colour " + line.words[1]).second)
      return p->fail(line.number, "colour " + line.words[1] + " is given twice");
    t->colours.*roles.at(line.words[1]) = static_cast<uint8_t>(index);
    return true;
  }
  // The rest are given once each.
  if (w != "kerb" && w != "stripe" && w != "border" && w != "bank" && w != "finish" &&
      w != "seed" && w != "minimap")
    return p->fail(line.number, "unknown directive '" + w + "'");
  // Unknown words were turned away just above, so the last else below can only be minimap. A
  // directive added to that list needs its own branch before it.
  if (!seen->insert(w).second) return p->fail(line.number, "'" + w + "' is given twice");
  if (w == "kerb") {
    const double lo[] = {1}, hi[] = {8};
    if (!whole(p, line, 1, lo, hi, n)) return false;
    t->kerb = n[0];
  } else if (w == "stripe") {
    const double lo[] = {1}, hi[] = {40};
    if (!numbers(p, line, 1, lo, hi, r)) return false;
    t->stripe = r[0];
  } else if (w == "border") {
    const double lo[] = {1}, hi[] = {10};
    if (!whole(p, line, 1, lo, hi, n)) return false;
    t->border = n[0];
  } else if (w == "bank") {
    const double lo[] = {0}, hi[] = {8};
    if (!whole(p, line, 1, lo, hi, n)) return false;
    t->bank = n[0];
  } else if (w == "finish") {
    const double lo[] = {0, 0, 1}, hi[] = {kMap, kMap, 20};
    if (!numbers(p, line, 3, lo, hi, r)) return false;
    t->finish_x = r[0], t->finish_y = r[1], t->finish_length = r[2];
    // Kept because check_circuit reports a misplaced finish only after the centreline has been
    // sampled.
    t->finish_line = line.number;
  } else if (w == "seed") {
    // The upper bound is the largest 32-bit int, since the seed passes through an int before it
    // becomes unsigned.
    const double lo[] = {0}, hi[] = {2147483647.0};
    if (!whole(p, line, 1, lo, hi, n)) return false;
    t->seed = static_cast<uint32_t>(n[0]);
  } else {  // minimap
    const double lo[] = {0, 0}, hi[] = {kRight, kBottom};
    if (!whole(p, line, 2, lo, hi, n)) return false;
    t->minimap_x = n[0], t->minimap_y = n[1];
  }
  return true;
}

}  // namespace

// Starts from a fresh circuit, reads every line, then checks what no single line can show: missing
// directives, too few points and points too close together. On failure *track is left partly
// filled.
bool parse_circuit(const source_file& source, circuit* track, std::string* error) {
  circuit_parse p{source, error};
  *track = circuit{};
  std::set<std::string> seen;
  for (const source_line& line : source.lines)
    if (!parse_line(&p, line, track, &seen)) return false;
  // minimap is not in this list: it may be left out, and its place then stays as circuit{} sets
  // it.
  for (const char* needed : {"kerb", "stripe", "border", "bank", "finish", "seed"})
    if (!seen.count(needed)) return p.fail(0, std::string("'") + needed + "' is missing");
  for (const auto& [name, member] : colour_roles())
    if (!seen.count("colour " + name)) return p.fail(0, "colour " + name + " is missing");
  // Each stretch of the curve is shaped by four successive points; with fewer, one point would
  // have to serve twice in the same stretch.
  if (track->points.size() < 4)
    return p.fail(
        0, "the road needs at least 4 points, there are " + std::to_string(track->points.size()));
  const size_t n = track->points.size();
  for (size_t i = 0; i < n; ++i) {
    const circuit_point& a = track->points[i];
    const circuit_point& b = track->points[(i + 1) % n];
    // Compares squared distances, so no root is needed: (10, 10) and (10.5, 10.5) give 0.5 and are
    // refused. The modulo also compares the last point with the first, as the road is closed.
    if ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) < 1)
      return p.fail(track->point_lines[(i + 1) % n],
                    "this point lies within a texel of the one before it");
  }
  return true;
}

// Works in two passes, because direction needs the samples on both sides: the first places all
// samples, the second adds the unit direction and the distance s along the road. The points must
// have passed parse_circuit.
std::vector<road_sample> sample_centreline(const circuit& track, double* length) {
  // A closed cubic B-spline: the road bends smoothly, with no sudden change
  // of curvature anywhere, and keeps close to its points: where they lie on a
  // line it runs straight along it, where they lie round a circle it follows
  // the circle. Only +, -, *, / and square roots here, so the pictures come
  // out the same byte for byte on any machine.
  std::vector<road_sample> out;
  const size_t n = track.points.size();
  for (size_t i = 0; i < n; ++i) {
    const circuit_point& p0 = track.points[(i + n - 1) % n];
    const circuit_point& p1 = track.points[i];
    const circuit_point& p2 = track.points[(i + 1) % n];
    const circuit_point& p3 = track.points[(i + 2) % n];
    const double chord = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
    // A chord of 10 texels gives 8 + 60 = 68 samples. The constant 8 keeps short stretches from
    // getting too few.
    const int steps = 8 + static_cast<int>(chord * 6);  // about six samples a texel
    for (int k = 0; k < steps; ++k) {
      // t stops short of 1, because t = 1 here is the same place as t = 0 of the next stretch, and
      // a doubled sample would add a step of no length.
      const double t = static_cast<double>(k) / steps, t2 = t * t, t3 = t2 * t;
      // The four weights add up to 1. At t = 0 they are 1/6, 4/6, 1/6 and 0, so the road passes
      // near p1, drawn towards its neighbours, and not exactly through it unless they balance out.
      // Width is blended the same way.
      const double b0 = (1 - t) * (1 - t) * (1 - t) / 6, b1 = (3 * t3 - 6 * t2 + 4) / 6,
                   b2 = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6, b3 = t3 / 6;
      road_sample r{};
      r.x = b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x;
      r.y = b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y;
      r.width = b0 * p0.width + b1 * p1.width + b2 * p2.width + b3 * p3.width;
      // Lets check_circuit trace a sample back to the source line of the point that begins its
      // stretch.
      r.point = static_cast<int>(i);
      out.push_back(r);
    }
  }
  const size_t m = out.size();
  double s = 0;
  for (size_t i = 0; i < m; ++i) {
    road_sample& r = out[i];
    const road_sample& before = out[(i + m - 1) % m];
    const road_sample& after = out[(i + 1) % m];
    // The direction is taken from the sample before to the one after, wrapping at the ends, so the
    // seam of the loop is treated like any other place.
    const double tx = after.x - before.x, ty = after.y - before.y;
    const double tl = std::sqrt(tx * tx + ty * ty);
    r.tx = tx / tl;
    r.ty = ty / tl;
    // The first sample stays at s = 0. Its gap to the last sample is the closing piece of the loop
    // and is added to *length after the pass.
    if (i > 0)
      s += std::sqrt((r.x - before.x) * (r.x - before.x) + (r.y - before.y) * (r.y - before.y));
    r.s = s;
  }
  const road_sample& last = out.back();
  const road_sample& first = out.front();
  *length = s + std::sqrt((first.x - last.x) * (first.x - last.x) +
                          (first.y - last.y) * (first.y - last.y));
  return out;
}

namespace {

// Cuts the coordinates to whole texels, which is close enough to find the place on the map.
std::string near(const road_sample& r) {
  std::ostringstream m;
  m << "(" << static_cast<int>(r.x) << ", " << static_cast<int>(r.y) << ")";
  return m.str();
}

}  // namespace

// Expects the samples and length that sample_centreline gave for this same track, with at least
// one sample. The checks run in turn and the first failure ends them, so a source with several
// faults shows one at a time.
bool check_circuit(const source_file& source, const circuit& track,
                   const std::vector<road_sample>& samples, double length, std::string* error) {
  circuit_parse p{source, error};
  const double low = track.border, high = kTrackSize - track.border;
  for (const road_sample& r : samples) {
    // With a road 12 wide and kerbs of 2, reach is 8; a border of 3 then keeps the centreline at
    // least 11 texels from each edge of the map.
    const double reach = r.width / 2 + track.kerb;
    if (r.x - reach < low || r.x + reach > high || r.y - reach < low || r.y + reach > high)
      return p.fail(track.point_lines[r.point],
                    "the road near " + near(r) + " leaves no room for its kerbs inside the border");
  }
  // Two parts of the road that are far apart along it must be apart on the
  // map too, by both their half widths, both kerbs and a texel of snow each.
  for (size_t i = 0; i < samples.size(); i += 4)
    for (size_t j = i + 4; j < samples.size(); j += 4) {
      // Taking every fourth sample on both sides leaves about a sixteenth of the pairs, and the
      // samples compared still lie less than a texel or so apart.
      const road_sample& a = samples[i];
      const road_sample& b = samples[j];
      // Two roads 12 wide with kerbs of 2 need 12 + 4 + 2 = 18 texels between their centrelines.
      const double need = (a.width + b.width) / 2 + 2 * track.kerb + 2;
      // The shorter way round the loop. With a length of 400, samples at s = 10 and s = 390 are 20
      // apart along the road, not 380; without this the road would clash with itself at the seam.
      const double along = std::fmin(b.s - a.s, length - (b.s - a.s));
      if (along < 1.6 * need) continue;  // the same stretch of road, or a bend of it
      const double apart = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
      // In the message the distance found is rounded down and the distance needed is rounded up,
      // so 17.6 against 18 reads as 17 and 18, not as two equal numbers.
      if (apart < need) {
        std::ostringstream m;
        m << "the road near " << near(a) << " runs within " << static_cast<int>(apart)
          << " texels of the road near " << near(b) << " (line " << track.point_lines[b.point]
          << "); they need " << static_cast<int>(need + 0.999);
        return p.fail(track.point_lines[a.point], m.str());
      }
    }
  // A bend tighter than the road's half width folds its inner kerb away, and
  // the car could leave the road there; two texels to spare keep it whole.
  for (size_t i = 0; i < samples.size(); ++i) {
    const road_sample& a = samples[i];
    // Four samples on, wrapping past the end, so that the bend across the seam is checked too.
    const road_sample& b = samples[(i + 4) % samples.size()];
    const double ds = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    // Both directions have length 1, so their cross product is the sine itself. On a bend of
    // radius R the step ds is about R times this turn, so turn * inner > ds means R is below
    // inner. With ds 0.7 and turn 0.1 the radius is about 7, too tight for a road 12 wide, whose
    // inner is 8.
    const double turn = std::fabs(a.tx * b.ty - a.ty * b.tx);  // sine of the angle turned
    const double inner = a.width / 2 + 2;
    if (turn * inner > ds) {
      std::ostringstream m;
      m << "the bend near " << near(a) << " is too tight: its radius is under "
        << static_cast<int>(inner) << " texels";
      return p.fail(track.point_lines[a.point], m.str());
    }
  }
  // The car starts on the finish line, so the line must lie on the road.
  double best = 1e30;
  // Set by the first sample already, as its squared distance is far below the starting value; with
  // no samples it would stay null and the test after the loop could not be made.
  const road_sample* nearest = nullptr;
  for (const road_sample& r : samples) {
    const double d = (r.x - track.finish_x) * (r.x - track.finish_x) +
                     (r.y - track.finish_y) * (r.y - track.finish_y);
    if (d < best) best = d, nearest = &r;
  }
  // The loop compares squares and the root is taken once here. On a road 12 wide the finish point
  // must lie less than 5 texels from the nearest sample, which keeps it a texel inside the road's
  // edge.
  if (std::sqrt(best) >= nearest->width / 2 - 1)
    return p.fail(track.finish_line, "the finish point is not on the road");
  return true;
}
