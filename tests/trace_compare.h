// Comparing two runs' traces: the first frame where they part, with every
// field that changed in it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

// The first row where two traces part, with every field that changed in it;
// empty if they are the same.
// `other` names the run compared with in the message.
inline std::string trace_difference(const std::vector<std::string>& golden,
                                    const std::vector<std::string>& now,
                                    const std::string& other = "golden") {
  if (golden.empty() || now.empty()) return "a trace is empty";
  if (golden[0] != now[0]) return "the trace's columns changed: " + now[0];
  const std::vector<std::string> names = split(golden[0], ',');
  for (size_t row = 1; row < golden.size() && row < now.size(); ++row) {
    if (golden[row] == now[row]) continue;
    const std::vector<std::string> was = split(golden[row], ','), is = split(now[row], ',');
    std::string out = "frame " + (is.empty() ? std::string("?") : is[0]) + ":";
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string a = i < was.size() ? was[i] : "", b = i < is.size() ? is[i] : "";
      if (a != b) out += " " + names[i] + " " + b + " (" + other + " " + a + ")";
    }
    return out;
  }
  if (golden.size() != now.size())
    return "the run has " + std::to_string(now.size() - 1) + " frames, the " + other + " one " +
           std::to_string(golden.size() - 1);
  return "";
}
