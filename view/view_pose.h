// What the view needs of a body on the track: where it stands, how high, and
// which way it points. The camera and the cars it looks at are both given to
// the view this way, so the view knows nothing of how the game moves them.
#pragma once

// The game's full turn in radians, which headings wrap at: 6.283, not 2 pi,
// so each wrap turns a car 0.000185 more.
inline constexpr double kFullTurn = 6.283;

struct view_pose {
  double x, y;     // texels: x along the map's columns, y along its rows
  double z;        // height above the ground: a car 0.6, the chase camera 1.8
  double heading;  // radians, 0..6.283; points along (sin, cos)
};
