// The car's views from their pixel art.
#include "tools/mkassets/car_art.h"

#include <cstring>

#include "gfx/pcx_writer.h"
#include "tools/mkassets/text_paint.h"

namespace {

// Lies outside the palette indices 0 to 255 and the view numbers 0 to 7, so it can mark both a
// character without a colour and a view without a mirror.
constexpr int kUnset = -1;
constexpr uint8_t kLabelColour = 7;  // light grey on the black below the views
// Leaves four black rows between the views, which end at row 19, and their labels.
constexpr int kLabelRow = 24;

// What has been read so far, shared by the directive parsers. A 0 in view_line means the view has
// not been given, so this relies on source lines being numbered from 1.
struct art_parse {
  const source_file& source;
  int key[256];  // palette index of each art character, or kUnset
  bool drawn[kViews] = {};
  int mirror_of[kViews];
  int view_line[kViews] = {};  // where each view was given, for messages
  std::string* error;

  // Returns false every time, so a parser can report and give up in one return statement.
  bool fail(int line, const std::string& what) {
    *error = source_error(source, line, what);
    return false;
  }
};

bool parse_colour(art_parse* p, const source_line& line) {
  // colour C INDEX [words about it]
  std::string what;
  long index = 0;
  // Words after the third are let through unread, as they are remarks on the colour.
  if (line.words.size() < 3 || line.words[1].size() != 1)
    return p->fail(line.number, "expected 'colour C INDEX', C one character");
  if (!parse_int(line.words[2], 0, 255, &index, &what))
    return p->fail(line.number, "colour index " + what);
  // Through unsigned char, a character above 127 indexes the upper half of key instead of a
  // negative place.
  const unsigned char c = static_cast<unsigned char>(line.words[1][0]);
  if (p->key[c] != kUnset)
    return p->fail(line.number,
                   std::string("'") + line.words[1] + "' is already in the colour key");
  p->key[c] = static_cast<int>(index);
  return true;
}

// view K, then its 20 rows on the next lines; or view K mirror J.
bool parse_view(art_parse* p, size_t* at, car_views* views) {
  // *at stands on the 'view' line. For a drawn view it is moved on to the last row read, and the
  // caller's loop then steps past that row.
  const source_line& head = p->source.lines[*at];
  std::string what;
  long k = 0;
  if (head.words.size() < 2 || !parse_int(head.words[1], 0, kViews - 1, &k, &what))
    return p->fail(head.number, "expected 'view K' with K from 0 to 7" +
                                    (what.empty() ? std::string() : ": " + what));
  if (p->view_line[k])
    return p->fail(head.number, "view " + std::to_string(k) + " is given twice (first on line " +
                                    std::to_string(p->view_line[k]) + ")");
  // Noted for both forms, so a view that is drawn and also mirrored is caught as given twice.
  p->view_line[k] = head.number;
  if (head.words.size() == 4 && head.words[2] == "mirror") {
    long j = 0;
    if (!parse_int(head.words[3], 0, kViews - 1, &j, &what))
      return p->fail(head.number, "mirrored view " + what);
    // Only the number is kept here. The pixels are copied after the whole source is read, so a
    // view may mirror one that is given further down.
    p->mirror_of[k] = static_cast<int>(j);
    return true;
  }
  if (head.words.size() != 2) return p->fail(head.number, "expected 'view K' or 'view K mirror J'");
  for (int r = 0; r < kViewHeight; ++r) {
    ++*at;
    // A row of art is a single word of 40 characters, so a first word 'view' can only be the next
    // directive, and this view is short of rows.
    if (*at >= p->source.lines.size() || p->source.lines[*at].words[0] == "view")
      return p->fail(head.number, "view " + std::to_string(k) + " has " + std::to_string(r) +
                                      " rows, expected 20");
    const source_line& row = p->source.lines[*at];
    const std::string& art = row.words[0];
    if (row.words.size() != 1 || art.size() != kViewWidth)
      return p->fail(row.number, "a row of view " + std::to_string(k) +
                                     " must be 40 key characters with no blanks");
    for (int c = 0; c < kViewWidth; ++c) {
      // The key is consulted while the rows are read, so a colour must be defined above the first
      // view that uses it.
      const int index = p->key[static_cast<unsigned char>(art[c])];
      if (index == kUnset)
        return p->fail(row.number, std::string("'") + art[c] + "' (column " +
                                       std::to_string(c + 1) + ") is not in the colour key");
      views->pixels[k][r * kViewWidth + c] = static_cast<uint8_t>(index);
    }
  }
  // Set only after all 20 rows are in; mirrors are allowed to copy from such views alone.
  p->drawn[k] = true;
  return true;
}

}  // namespace

bool parse_car_views(const source_file& source, car_views* views, std::string* error) {
  // The empty braces fill key and mirror_of with 0, which is a real colour and a real view, so
  // both are set to kUnset before anything is read.
  art_parse p{source, {}, {}, {}, {}, error};
  for (int& k : p.key) k = kUnset;
  for (int& m : p.mirror_of) m = kUnset;
  for (size_t at = 0; at < source.lines.size(); ++at) {
    const source_line& line = source.lines[at];
    const std::string& word = line.words[0];
    if (word == "colour") {
      if (!parse_colour(&p, line)) return false;
    } else if (word == "view") {
      if (!parse_view(&p, &at, views)) return false;
    } else {
      return p.fail(line.number, "unknown directive '" + word + "' (expected colour or view)");
    }
  }
  // Runs once every directive is read: each view must have been given, and the mirrored ones are
  // now filled in.
  for (int k = 0; k < kViews; ++k) {
    if (!p.view_line[k]) return p.fail(0, "view " + std::to_string(k) + " is missing");
    const int j = p.mirror_of[k];
    if (j == kUnset) continue;
    // Refuses a mirror of itself or of another mirror. The copy below therefore reads finished
    // rows whatever the order of k; column 0 takes column 39 and column 39 takes column 0.
    if (!p.drawn[j])
      return p.fail(p.view_line[k], "view " + std::to_string(k) + " mirrors view " +
                                        std::to_string(j) + ", which is not drawn");
    // Seen from the other side: the same car turned the other way, left for right.
    for (int r = 0; r < kViewHeight; ++r)
      for (int c = 0; c < kViewWidth; ++c)
        views->pixels[k][r * kViewWidth + c] =
            views->pixels[j][r * kViewWidth + kViewWidth - 1 - c];
  }
  return true;
}

void paint_cars_picture(const car_views& views, uint8_t* picture) {
  // Clears the whole picture first, since the views and labels cover only part of it.
  std::memset(picture, 0, kPictureBytes);
  for (int k = 0; k < kViews; ++k) {
    for (int r = 0; r < kViewHeight; ++r)
      std::memcpy(picture + r * kPictureWidth + k * kViewWidth, views.pixels[k] + r * kViewWidth,
                  kViewWidth);
    const std::string angle = std::to_string(45 * k);
    // Each digit counts as 8 pixels wide at scale 1: '135' takes 24, so it starts (40 - 24) / 2 =
    // 8 columns into its view.
    const int width = static_cast<int>(angle.size()) * 8;
    paint_text(picture, k * kViewWidth + (kViewWidth - width) / 2, kLabelRow, 1, kLabelColour,
               angle);
  }
}
