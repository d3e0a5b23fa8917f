/*
 * Decides whether a start and its lap course allow a timed lap, and puts the reason in words when
 * they do not. Both functions find the start's texel through one helper, so the place named is the
 * place tested.
 */
#include "game/lap_rule.h"

namespace {

// The texel the car stands on, as its ground lookup picks it.
bool start_texel(const track_pose& start, int* x, int* y) {
  // The range is tested on the reals before truncation, since -0.5 would otherwise become column
  // 0. In this negated form a NaN coordinate fails too.
  if (!(start.x >= 0 && start.x < kTrackSize && start.y >= 0 && start.y < kTrackSize)) return false;
  *x = static_cast<int>(start.x), *y = static_cast<int>(start.y);
  return true;
}

}  // namespace

lap_fault lap_fault_of(const uint8_t* map, const track_pose& start, const lap_course& course) {
  int x = 0, y = 0;
  if (!start_texel(start, &x, &y)) return lap_fault::start_off_map;
  const uint8_t under = map[y * kTrackSize + x];
  if (is_wall(under)) return lap_fault::start_on_wall;
  if (!is_finish_line(under)) return lap_fault::start_off_line;
  // The course builder zeroes a length under 4 but leaves way_back: a way round of 3 texels gives
  // way_too_short, none at all no_way_round.
  if (course.length == 0)
    return course.way_back > 0 ? lap_fault::way_too_short : lap_fault::no_way_round;
  return lap_fault::none;
}

std::string lap_fault_words(lap_fault fault, const track_pose& start) {
  int x = static_cast<int>(start.x), y = static_cast<int>(start.y);
  // Off the map this leaves x and y untouched, so the message still shows the truncated
  // coordinates.
  start_texel(start, &x, &y);
  const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  switch (fault) {
    case lap_fault::none:
      return "";
    case lap_fault::start_off_map:
      return "the start " + at + " is off the map";
    case lap_fault::start_on_wall:
      return "the start at " + at + " is on a wall";
    case lap_fault::start_off_line:
      return "no black finish line under the start at " + at;
    case lap_fault::no_way_round:
      return "no loop: the road from just ahead of the black finish line does not lead round to "
             "it from behind";
    case lap_fault::way_too_short:
      return "no lap: the road from just ahead of the black finish line comes straight back to it "
             "from behind, round or through the line";
  }
  return "";
}
