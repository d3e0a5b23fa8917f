#include "board/settings_file.h"

#include <cstdio>
#include <map>

#include "host/read_file.h"

namespace {

// No settings file of a board is near this; a larger file is not one.
constexpr size_t kMaxSettingsBytes = 1 << 20;

// Options that are not settings: where the settings are, and audit's input.
bool is_setting(const board_option& o) {
  const std::string name = o.name;
  return name != "--config" && name != "--from" && name != "--why" && name != "--player";
}

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The line without its comment: from a # at its start or after a space or tab.
std::string without_comment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

// The text as a message may show it: printable ASCII, the rest escaped, at
// most 60 bytes.
std::string shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 60; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= ' ' && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return text.size() > 60 ? out + "..." : out;
}

}  // namespace

std::string setting_name(const board_option& option) { return std::string(option.name).substr(2); }

bool read_board_settings(const std::string& path, board_config* config, std::string* why) {
  std::string text, wrong;
  if (!host_read_file(path, kMaxSettingsBytes, &text, &wrong)) {
    *why = path + ": " + wrong;
    return false;
  }
  std::map<std::string, long> seen;  // each setting's line
  size_t at = 0;
  for (long number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(without_comment(text.substr(at, end - at)));
    at = end + 1;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *why = where + "expected 'name = value', not '" + shown(line) + "'";
      return false;
    }
    const std::string name = trim(line.substr(0, equals));
    const std::string value = trim(line.substr(equals + 1));
    const board_option* option = nullptr;
    for (size_t i = 0; i < kBoardOptionCount; ++i)
      if (is_setting(kBoardOptions[i]) && setting_name(kBoardOptions[i]) == name)
        option = &kBoardOptions[i];
    if (!option) {
      *why = where + "no setting '" + shown(name) +
             "' (the settings are serve's options without their dashes)";
      return false;
    }
    const auto before = seen.find(name);
    if (before != seen.end()) {
      *why = where + name + " is set already, on line " + std::to_string(before->second);
      return false;
    }
    seen[name] = number;
    if (!set_board_option(*option, value, config, &wrong)) {
      // "option --laps-per-player: ..." is "laps-per-player: ..." here.
      const std::string said = std::string("option ") + option->name;
      if (wrong.rfind(said, 0) == 0) wrong = name + wrong.substr(said.size());
      *why = where + wrong;
      return false;
    }
  }
  return true;
}
