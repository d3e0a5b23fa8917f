// The car's eight views, drawn as text: a colour key and one picture of
// 40 x 20 characters per view, or a view given as the mirror of another.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mkassets/source_text.h"

inline constexpr int kViews = 8, kViewWidth = 40, kViewHeight = 20;

struct car_views {
  // View k, pixel (c, r) at pixels[k][r * 40 + c]: the car as seen at the
  // relative heading 45 k degrees; view 0 from behind.
  uint8_t pixels[kViews][kViewWidth * kViewHeight];
};

// Reads the views from the source. On failure returns false with *error
// naming the file and line.
bool parse_car_views(const source_file& source, car_views* views, std::string* error);

// The cars picture: the eight views side by side across the top 20 rows,
// view k at column 40 k, and each view's angle written under it.
void paint_cars_picture(const car_views& views, uint8_t* picture);
