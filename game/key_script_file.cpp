/*
 * Reads a script under the kMaxKeyScriptBytes limit, parses it into events, and hands the text
 * over only after the parse succeeds; an empty path succeeds with no events.
 */
#include "game/key_script_file.h"

#include <utility>

#include "host/read_file.h"

bool load_key_script(const std::string& path, std::vector<key_event>* events, std::string* error,
                     std::string* whole) {
  events->clear();
  if (path.empty()) return true;
  std::string text, why;
  if (!host_read_file(path, kMaxKeyScriptBytes, &text, &why)) {
    *error = path + ": cannot read the key script: " + why;
    return false;
  }
  if (!parse_key_script(text.data(), text.size(), events, &why)) {
    *error = path + ": " + why;
    return false;
  }
  if (whole) *whole = std::move(text);
  return true;
}
