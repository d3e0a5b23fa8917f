#include "trackcheck/pcx_check.h"

#include <cerrno>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "host/read_file.h"

pcx_form examine_pcx(const std::vector<uint8_t>& f) {
  // The game's own reading: its decoder's count of the pixels, its rule for
  // the form.
  std::vector<uint8_t> frame(kFrameBytes);
  pcx_form form;
  const int whole = pcx_decode(f.data(), f.size(), frame.data());
  form.pixels_in_file = whole;
  form.faults = pcx_faults(f.data(), f.size(), whole);
  return form;
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text, why;
  int code = 0;
  if (!host_read_file(path, kMaxReadBytes, &text, &why, &code)) {
    // A path that leads to no file cannot be opened; anything else is opened and refused.
    const bool none = code == ENOENT || code == ENOTDIR || code == EACCES;
    *error = path + (none ? ": cannot open: " : ": cannot read: ") + why;
    return false;
  }
  bytes->assign(text.begin(), text.end());
  return true;
}
