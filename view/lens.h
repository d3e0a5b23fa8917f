// The game's lens: how wide the view is, how far apart its rows look, and
// where the horizon and the ground lie on the screen. The game hands the two
// angles to the view at start-up; whatever draws the game's view (a test, a
// benchmark) draws with the same.
#pragma once

// Radians either side of the heading (44 degrees across), and between two
// rows below the horizon.
inline constexpr double kHalfViewAngle = 0.384, kRowAngleStep = 0.00245;

inline constexpr int kHorizonRow = 95;  // the screen row level with the camera
// The ground fills the screen's lower half, one row table entry a screen row:
// rows 100..199, the farthest first.
inline constexpr int kFirstGroundRow = 100, kGroundRows = 100;
