#include "desktop/settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "game/time_trial.h"
#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/whole_number.h"
#include "machine/mode13.h"

namespace {

constexpr const char* kControlNames[kControls] = {"throttle", "brake", "left", "right"};

// The messages shown from one file; past these the rest are counted in one
// more line, so a file of junk is a screenful, not thousands.
constexpr size_t kMostMessages = 8;
// The most bytes of the player's text quoted in a message.
constexpr size_t kMostQuoted = 40;
// The byte-order mark an editor may put at the start of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The player's text in a message: in quotes, every byte that is not
// printable ASCII written as \xNN (so no terminal escape, no NUL reaches the
// terminal), and cut when long.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text.substr(0, kMostQuoted)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (text.size() > kMostQuoted) out += "...";
  return out + "'";
}

// SDL knows key names whatever their case.
bool same_key(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool parse_switch(std::string_view value, bool* out) {
  for (const char* yes : {"yes", "on", "true", "1"})
    if (value == yes) return *out = true, true;
  for (const char* no : {"no", "off", "false", "0"})
    if (value == no) return *out = false, true;
  return false;
}

// A board's address and a player's name, at most; the board's own limit on
// names is 24 characters.
constexpr size_t kMaxBoardUrl = 2000, kMaxPlayerName = 64;

// A whole number from low to high, digits only.
bool parse_number(std::string_view text, int low, int high, int* out) {
  long n = 0;
  std::string why;
  if (!parse_whole(std::string(text), low, high, &n, &why)) return false;
  *out = static_cast<int>(n);
  return true;
}

std::string key_list(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// What a setting is now, as a line of the file would say it.
std::string in_use(std::string_view name, const settings& s) {
  for (int c = 0; c < kControls; ++c)
    if (name == kControlNames[c]) return std::string(name) + " = " + key_list(s.keys[c]);
  std::string value;
  if (name == "scaling") value = s.scaling == scaling_mode::whole ? "whole" : "sharp";
  if (name == "fullscreen") value = s.fullscreen ? "yes" : "no";
  if (name == "map") value = s.map ? "on" : "off";
  if (name == "ghost" && !s.ghost) value = "off";
  if (name == "ghost" && s.ghost)
    for (const ghost_kind kind : s.ghosts)
      value += (value.empty() ? "" : ", ") + std::string(ghost_kind_word(kind));
  if (name == "board" && s.board.empty()) return "no board";
  if (name == "player" && s.player.empty()) return "no player";
  if (name == "board") value = s.board;
  if (name == "player") value = s.player;
  if (name == "volume") value = std::to_string(s.volume);
  if (name == "window")
    value = std::to_string(s.window_width) + "x" + std::to_string(s.window_height);
  return std::string(name) + " = " + value;
}

// Where each bound key came from: its line, or 0 for the defaults.
struct key_lines {
  std::vector<int> of[kControls] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
};

// A control's line: the keys the window knows are bound, each to this
// control only (a key named for another control before is taken from it);
// the rest are named. Messages go to *problems without the file:line.
void apply_keys(int control, std::string_view value, int line, key_name_check known_key,
                settings* s, key_lines* lines, std::vector<std::string>* problems) {
  std::vector<std::string> good, bad;
  size_t at = value.empty() ? 1 : 0;  // no keys at all, not one empty name
  while (at <= value.size()) {
    size_t comma = value.find(',', at);
    if (comma == std::string_view::npos) comma = value.size();
    const std::string key(trim(value.substr(at, comma - at)));
    at = comma + 1;
    if (key.empty() || !known_key(key.c_str())) {
      bad.push_back(key);
      continue;
    }
    bool again = false;
    for (const std::string& g : good) again = again || same_key(g, key);
    if (!again) good.push_back(key);
  }
  const char* name = kControlNames[control];
  if (!bad.empty()) {
    std::string what;
    for (const std::string& b : bad) what += (what.empty() ? "" : ", ") + quoted(b);
    problems->push_back(what + (bad.size() == 1 ? " is not a key's name" : " are not keys' names"));
  }
  if (good.empty()) {
    if (bad.empty()) problems->push_back(std::string(name) + " needs at least one key");
    problems->back() += "; " + in_use(name, *s) + " is used";
    return;
  }
  if (!bad.empty())
    problems->back() += "; " + std::string(name) + " = " + key_list(good) + " is used";
  s->keys[control] = good;
  lines->of[control].assign(good.size(), line);
  // One key, one control: the window can send only one control's bytes for a key.
  for (const std::string& key : good)
    for (int other = 0; other < kControls; ++other) {
      if (other == control) continue;
      std::vector<std::string>& keys = s->keys[other];
      for (size_t k = 0; k < keys.size(); ++k) {
        if (!same_key(keys[k], key)) continue;
        const int from = lines->of[other][k];
        std::string said = quoted(keys[k]) + " was bound to " + kControlNames[other] +
                           (from ? " on line " + std::to_string(from) : " by default") +
                           "; now it is bound to " + name + " only";
        keys.erase(keys.begin() + static_cast<long>(k));
        lines->of[other].erase(lines->of[other].begin() + static_cast<long>(k));
        if (keys.empty()) said += std::string(", and ") + kControlNames[other] + " has no key";
        problems->push_back(said);
        break;
      }
    }
}

// One `name = value` line into s: its problems to *problems, each saying
// what is used instead.
void apply(std::string_view name, std::string_view value, int line, key_name_check known_key,
           settings* s, key_lines* lines, std::vector<std::string>* problems) {
  for (int c = 0; c < kControls; ++c)
    if (name == kControlNames[c]) return apply_keys(c, value, line, known_key, s, lines, problems);
  std::string problem;
  if (name == "scaling") {
    if (value == "sharp")
      s->scaling = scaling_mode::sharp;
    else if (value == "whole")
      s->scaling = scaling_mode::whole;
    else
      problem = "scaling is sharp or whole, not " + quoted(value);
  } else if (name == "fullscreen") {
    if (!parse_switch(value, &s->fullscreen))
      problem = "fullscreen is yes or no, not " + quoted(value);
  } else if (name == "ghost") {
    // A list of the laps raced, in order; on is best.
    std::vector<ghost_kind> kinds;
    bool listed = true;
    size_t at = 0;
    while (listed && at <= value.size()) {
      size_t comma = value.find(',', at);
      if (comma == std::string_view::npos) comma = value.size();
      const std::string_view word = trim(value.substr(at, comma - at));
      at = comma + 1;
      listed = false;
      for (int k = 0; k < kGhostKinds; ++k) {
        const ghost_kind kind = static_cast<ghost_kind>(k);
        if (word != ghost_kind_word(kind) && !(word == "on" && kind == ghost_kind::kBest)) continue;
        listed = true;
        bool again = false;
        for (const ghost_kind had : kinds) again = again || had == kind;
        if (!again) kinds.push_back(kind);
      }
    }
    bool on = false;
    if (listed) {
      s->ghost = true;
      s->ghosts = kinds;
      if (kinds.size() > static_cast<size_t>(kMostGhosts)) {
        s->ghosts.resize(kMostGhosts);
        problem = "at most " + std::to_string(kMostGhosts) + " ghosts race at once";
      }
    } else if (parse_switch(value, &on)) {
      s->ghost = on;
      s->ghosts = {ghost_kind::kBest};
    } else {
      problem =
          "ghost is on, off, or a list of best, record, next and author, not " + quoted(value);
    }
  } else if (name == "board") {
    if (value.empty())
      s->board.clear();  // no board
    else if (value.size() > kMaxBoardUrl ||
             (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) ||
             value.find_first_of(" \t") != std::string_view::npos)
      problem = "board is an http:// or https:// address, not " + quoted(value);
    else
      s->board = std::string(value);
  } else if (name == "player") {
    // The board says what a name may be; this only keeps the file's lines apart.
    if (value.empty() || value.size() > kMaxPlayerName ||
        value.find('\t') != std::string_view::npos)
      problem = "player is a name of 1 to " + std::to_string(kMaxPlayerName) + " characters, not " +
                quoted(value);
    else
      s->player = std::string(value);
  } else if (name == "map") {
    if (!parse_switch(value, &s->map)) problem = "map is on or off, not " + quoted(value);
  } else if (name == "volume") {
    if (!parse_number(value, 0, 100, &s->volume))
      problem = "volume is 0 to 100, not " + quoted(value);
  } else if (name == "window") {
    const size_t x = value.find('x');
    int width = 0, height = 0;
    if (x != std::string_view::npos &&
        parse_number(value.substr(0, x), kScreenWidth, kMaxPictureSide, &width) &&
        parse_number(value.substr(x + 1), kShownHeight, kMaxPictureSide, &height))
      s->window_width = width, s->window_height = height;
    else
      problem = "window is WIDTHxHEIGHT, from " + std::to_string(kScreenWidth) + "x" +
                std::to_string(kShownHeight) + " to " + std::to_string(kMaxPictureSide) + "x" +
                std::to_string(kMaxPictureSide) + ", not " + quoted(value);
  } else {
    problems->push_back(quoted(name) + " is not a setting; the line is passed over");
    return;
  }
  if (!problem.empty()) problems->push_back(problem + "; " + in_use(name, *s) + " is used");
}

// The line without its comment: from a # at its start or after a space or tab.
std::string_view without_comment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

}  // namespace

const char* ghost_kind_word(ghost_kind kind) {
  switch (kind) {
    case ghost_kind::kRecord:
      return "record";
    case ghost_kind::kNext:
      return "next";
    case ghost_kind::kAuthor:
      return "author";
    case ghost_kind::kBest:
      break;
  }
  return "best";
}

bool races(const settings& s, ghost_kind kind) {
  for (const ghost_kind k : s.ghosts)
    if (k == kind) return true;
  return false;
}

settings parse_settings(const std::string& text, const std::string& file, key_name_check known_key,
                        std::vector<std::string>* problems) {
  settings s;
  key_lines lines;
  std::string_view all(text);
  if (all.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    all.remove_prefix(kByteOrderMark.size());
  size_t found = 0;                                     // problems found, shown or not
  std::vector<std::pair<std::string, int>> good_lines;  // each good line's setting and number
  size_t at = 0;
  for (int number = 1; at < all.size(); ++number) {
    size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = trim(without_comment(all.substr(at, end - at)));
    at = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> said;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      said.push_back(quoted(line) + " is not name = value; the line is passed over");
    else
      apply(trim(line.substr(0, equals)), trim(line.substr(equals + 1)), number, known_key, &s,
            &lines, &said);
    if (equals != std::string_view::npos && said.empty()) {
      // A good line: the last of a setting's lines is the one used.
      const std::string name(trim(line.substr(0, equals)));
      for (const auto& [earlier, on] : good_lines)
        if (earlier == name)
          said.push_back(name + " is set on line " + std::to_string(on) +
                         " too; this line's is used");
      good_lines.emplace_back(name, number);
    }
    for (const std::string& p : said)
      if (found++ < kMostMessages)
        problems->push_back(file + ":" + std::to_string(number) + ": " + p);
  }
  // A control whose keys all went to others falls back to its default keys
  // that no other control holds.
  const settings defaults;
  for (int c = 0; c < kControls; ++c) {
    if (!s.keys[c].empty()) continue;
    std::vector<std::string> free;
    for (const std::string& key : defaults.keys[c]) {
      bool taken = false;
      for (const std::vector<std::string>& others : s.keys)
        for (const std::string& k : others) taken = taken || same_key(k, key);
      if (!taken) free.push_back(key);
    }
    const std::string name = kControlNames[c];
    std::string said;
    if (free.empty()) {
      said = name + " has no key, and its default keys " + key_list(defaults.keys[c]) +
             " are bound to other controls: it cannot be used";
    } else {
      s.keys[c] = free;
      lines.of[c].assign(free.size(), 0);
      said = name + " has no key left; its default keys are used, " + in_use(name, s);
    }
    if (found++ < kMostMessages) problems->push_back(file + ": " + said);
  }
  if (found > kMostMessages) {
    const size_t more = found - kMostMessages;
    problems->push_back(file + ": " + std::to_string(more) +
                        (more == 1 ? " more problem not shown" : " more problems not shown"));
  }
  return s;
}

std::string settings_path() {
  const std::string config = config_home();
  return config.empty() ? "" : config + "/vantrel/vantrel.conf";
}

settings load_settings(const std::string& path, key_name_check known_key,
                       std::vector<std::string>* problems) {
  if (path.empty()) return settings{};
  // A settings file is a few lines; a huge one is not a settings file.
  std::string text, why;
  int error = 0;
  if (!host_read_file(path, 64 * 1024, &text, &why, &error)) {
    if (error == EFBIG)
      problems->push_back(path +
                          ": longer than 64 KiB, not a settings file; the defaults are used");
    else if (error != ENOENT && error != ENOTDIR)
      problems->push_back(path + ": cannot read the settings: " + why + "; the defaults are used");
    return settings{};
  }
  return parse_settings(text, path, known_key, problems);
}
