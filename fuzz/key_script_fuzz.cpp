// Any bytes at all as a key script. The parser either takes the script or
// names a line and what is wrong with it; a script it takes, written out
// again, reads back as the same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<key_event> events;
  std::string error;
  const bool ok = parse_key_script(reinterpret_cast<const char*>(data), size, &events, &error);
  if (!ok) {
    if (error.rfind("line ", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  for (size_t i = 1; i < events.size(); ++i)
    if (events[i].frame < events[i - 1].frame) std::abort();
  const std::string again = format_key_script(events);
  std::vector<key_event> reread;
  if (!parse_key_script(again.data(), again.size(), &reread, &error)) std::abort();
  if (reread.size() != events.size()) std::abort();
  for (size_t i = 0; i < events.size(); ++i)
    if (reread[i].frame != events[i].frame || reread[i].byte != events[i].byte) std::abort();
  return 0;
}
