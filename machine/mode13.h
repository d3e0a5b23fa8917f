// Mode 13h, the VGA's 256-colour mode the game runs in: 320 x 200 pixels, one
// colour index a byte, row by row, in 64,000 bytes of video memory. A monitor
// draws its 200 rows as tall as 240 square ones: the picture is 4:3.
#pragma once

inline constexpr int kScreenWidth = 320, kScreenHeight = 200;
inline constexpr int kVideoBytes = kScreenWidth * kScreenHeight;
// The rows of a square-pixel picture as tall as the 200 the monitor shows.
inline constexpr int kShownHeight = 240;
