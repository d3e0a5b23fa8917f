#include "trackcheck/track_check.h"

#include <cstdio>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "track/track.h"
#include "trackcheck/pcx_check.h"
#include "trackcheck/track_drive.h"
#include "trackcheck/wall_traps.h"

bool track_report::sound() const {
  for (const finding& f : findings)
    if (!f.ok) return false;
  return true;
}

void check_track_file(const std::string& name, const std::vector<uint8_t>& file, track_report* r) {
  r->name = name;
  r->findings.clear();
  r->lap_keys.clear();
  const pcx_form form = examine_pcx(file);
  for (const std::string& fault : form.faults)
    r->findings.push_back({"picture", false, fault, {}, {}});
  if (!form.faults.empty()) {
    r->map_read = false;
    return;
  }
  r->findings.push_back(
      {"picture", true, "a 320 x 200 PCX of 256 colours, all 64,000 pixels there", {}, {}});
  // The map exactly as the game captures it, decoded into a frame of the
  // check's own (not the game's off-screen frame), so that checks may run at once.
  std::vector<uint8_t> frame(kFrameBytes);
  pcx_decode(file.data(), file.size(), frame.data());
  track_of_frame(frame.data(), r->map);
  r->map_read = true;
  bool drivable = true;
  for (finding& f : check_map(r->map, kTrackStart)) {
    // A gap in the wall spoils the track but leaves a lap to drive; a car
    // is set down only where it starts on the line and the road leads round.
    drivable = drivable && (f.ok || f.check == "walls");
    r->findings.push_back(f);
  }
  if (!drivable) return;
  r->findings.push_back(drive_finding(r->map, &r->lap_keys));
  for (finding& f : wall_trap_findings(find_wall_traps(r->map, kTrackStart)))
    r->findings.push_back(f);
}

std::string format_report(const track_report& r) {
  std::string out = r.name + "\n";
  long problems = 0;
  for (const finding& f : r.findings) {
    char head[48];
    std::snprintf(head, sizeof head, "  %-8s %-8s ", f.check.c_str(), f.ok ? "ok" : "PROBLEM");
    out += head + f.text + "\n";
    problems += f.ok ? 0 : f.count;
  }
  if (problems == 0)
    out += r.name + ": sound\n";
  else
    out +=
        r.name + ": " + std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
  return out;
}
