/*
 * Carries out the player's side of the board from the command line: sending a lap, printing a
 * table, fetching a lap's keys and keeping a player's key. Each command sorts its arguments into
 * options, settles the board's URL, turns the track word into a key where it needs one, and then
 * talks to the board over HTTP. Failures found here end the process through fail(), so helpers
 * hand back usable values and their callers test few results. Progress lives on the board and in
 * the kept key file, not in shared state here.
 */
#include "board/client.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "board/players.h"
#include "client/board_account.h"
#include "client/board_http.h"
#include "desktop/settings.h"
#include "game/track_choice.h"
#include "host/read_file.h"
#include "host/whole_number.h"
#include "host/write_file.h"
#include "system/system.h"
#include "trackkey/track_key.h"

using nlohmann::json;

const char* const kClientUsage =
    "       vantrel-board submit FILE [--board URL] --track N|FILE.pcx|NAME|KEY [--name NAME]\n"
    "                                 [--player NAME]\n"
    "       vantrel-board top [--board URL] --track N|FILE.pcx|NAME|KEY [--limit N]\n"
    "       vantrel-board ghost [--board URL] --track N|FILE.pcx|NAME|KEY [--rank R] -o FILE\n"
    "       vantrel-board login [--board URL] [--player NAME] [--key-file FILE]";

namespace {

// The longest a client waits on the board, for a lap (verified there) or a
// track (checked there, which takes seconds).
constexpr long kWaitSeconds = 60;
// The largest key script or track picture sent: the board's own limit.
constexpr size_t kMaxSent = 1u << 20;
// A key as the page shows it, and then some: a file or line longer is no key.
constexpr size_t kMaxKeyBytes = 4096;

// A command that cannot go on: its one line (and, for a command line that
// makes no sense, the usage), then the program ends with the command's status
// (1 a failure, 2 a command line that makes no sense). Nothing needs undoing
// on the way out: a file is kept whole or not at all (host/write_file.h), and
// the board has answered or not.
[[noreturn]] void fail(const std::string& line, int status = 1) {
  // The line goes in as an argument, not as the format, because it can hold words from the user or
  // the board, where a % would be taken for a conversion.
  plat_message("%s", line.c_str());
  if (status == 2) std::fprintf(stderr, "usage:\n%s\n", kClientUsage);
  std::exit(status);
}

// A board by its URL, asked through the clients' one HTTP call.
struct board_at {
  std::string url;
  explicit board_at(const std::string& given) : url(board_url(given)) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos ||
        (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0) ||
        url.size() == scheme + 3)
      fail("--board takes a URL, http://HOST[:PORT][/PATH], not '" + given + "'", 2);
  }

  // The answer; fails when the board cannot be reached.
  http_answer ask(const char* method, const std::string& path, const std::string& body = "",
                  const std::string& token = "", const char* type = "application/json") {
    // Status 0 stands for no answer at all. Any HTTP status goes back to the caller, error or not,
    // since 401, 404 and 409 each mean something particular to one command or another.
    http_answer a = http_call(url, method, path, body, token, kWaitSeconds, nullptr, type);
    if (a.status == 0) fail("cannot reach the board at " + url + ": " + a.error);
    return a;
  }
};

json json_of(const http_answer& a) {
  // The false turns off exceptions: a body that does not parse comes back as a discarded value,
  // which the next line tests.
  json j = json::parse(a.body, nullptr, false);
  if (j.is_discarded()) fail("the board's answer is not JSON");
  return j;
}

// The options after the command: --name value pairs and at most one word.
struct options {
  std::map<std::string, std::string> named;
  std::string word;
};

options parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
              bool takes_word) {
  // The arguments `lap.keys --track 3` give the word "lap.keys" and named["--track"] = "3".
  // Options may stand before or after the word, and one given twice is refused rather than the
  // later one winning.
  options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short to be an option and is treated as a word.
    if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (const std::string& k : allowed) known = known || k == a;
      if (!known) fail("unknown option '" + a + "'", 2);
      if (i + 1 >= args.size()) fail("option " + a + " needs a value", 2);
      if (o.named.count(a)) fail("option " + a + " given twice", 2);
      // The next argument is the value whatever it begins with, so `--limit -5` stores "-5" and
      // leaves the refusal to count(). The ++i keeps the value from being read again as an
      // argument of its own.
      o.named[a] = args[++i];
    } else if (takes_word && o.word.empty()) {
      o.word = a;
    } else {
      fail("unexpected '" + a + "'", 2);
    }
  }
  return o;
}

std::string needed(const options& o, const char* name) {
  const auto found = o.named.find(name);
  if (found == o.named.end()) fail(std::string("needs ") + name, 2);
  return found->second;
}

// The settings file as the game reads it.
settings player_settings(std::string* path) {
  // Problems found in the file are gathered and dropped here; the callers take just the board and
  // the player from what was loaded.
  std::vector<std::string> problems;
  *path = settings_path();
  return load_settings(
      *path, [](const char*) { return true; }, &problems);
}

// --board, else the settings file's `board =`.
std::string board_address(const options& o) {
  // An address on the command line is returned before the settings file is looked at, so the file
  // matters here when --board is absent.
  const auto found = o.named.find("--board");
  if (found != o.named.end()) return found->second;
  std::string path;
  const settings s = player_settings(&path);
  if (s.board.empty())
    fail("needs --board URL, or board = URL in " + (path.empty() ? "the settings file" : path), 2);
  return s.board;
}

// --player, else the settings file's `player =`; "" when neither says.
std::string player_name(const options& o) {
  // The name is checked whichever place it came from. An empty one passes through unchecked and
  // the caller decides: submit refuses it, while login takes it to mean that a key of any player
  // will do.
  const auto found = o.named.find("--player");
  std::string path;
  const std::string name = found != o.named.end() ? found->second : player_settings(&path).player;
  if (!name.empty()) {
    const std::string problem = name_problem(name);
    if (!problem.empty()) fail("--player " + name + ": " + problem, 2);
  }
  return name;
}

// An absent option returns the fallback without a range check, so a caller must pass one that
// already fits 1 to most.
long count(const options& o, const char* name, long fallback, long most) {
  const auto found = o.named.find(name);
  if (found == o.named.end()) return fallback;
  long n = 0;
  std::string why;
  if (!parse_whole(found->second, 1, most, &n, &why))
    fail(std::string(name) + " takes a whole number from 1 to " + std::to_string(most), 2);
  return n;
}

std::string seconds_text(const json& lap) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", lap.value("seconds", 0.0));
  return text;
}

std::string lowercase(std::string s) {
  // tolower is undefined for negative values other than EOF, and bytes of a name beyond ASCII are
  // negative where char is signed, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The result is sure to be an array, but its entries are unchecked. Callers test is_object()
// before value(), which throws on anything else.
json track_list(board_at& board) {
  const http_answer a = board.ask("GET", "/api/tracks");
  if (a.status != 200) fail("the board lists no tracks: " + answer_error(a));
  const json all = json_of(a);
  if (!all.is_array()) fail("the board's list of tracks is not a list");
  return all;
}

// A non-empty picture marks a track given by its file. submit allows --name for such a track
// alone, and add_track_if_new does nothing for the others.
struct track_word {
  std::string key;
  std::string picture;  // a player's picture given by its file, to add if the board has it not
  std::string file;
};

// A track by its key, its number, its picture, or its name as the board
// lists it.
track_word resolve_track(board_at& board, const std::string& word) {
  // The order settles what an ambiguous word means: a key first, then a built-in number, then a
  // file that exists, and last a name on the board. Just the last of these needs a request.
  track_word t;
  if (is_track_key(word)) {
    // Lowered because submit later compares this key with the listed ids byte for byte.
    t.key = lowercase(word);
    return t;
  }
  track_choice choice;
  std::string why;
  if (!parse_track_choice(word, &choice, &why)) fail(why, 2);
  uint8_t map[kTrackTexels];
  if (choice.file.empty()) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(choice.number, &size);
    // The key is made from the map the picture yields, not from the file's bytes, so two files
    // that yield the same map have the same key. The player's own picture below goes the same way.
    map_of_picture(bytes, size, map);
    t.key = track_key(map);
    return t;
  }
  // parse_track_choice leaves a board name in choice.file, so a missing file is what leads to the
  // name lookup. A file in the working folder with the same name as a board track therefore wins
  // over that track.
  if (access(choice.file.c_str(), F_OK) != 0) {
    // No such file: the board's own name for a track.
    std::string names;
    for (const json& entry : track_list(board)) {
      if (!entry.is_object()) continue;
      const std::string name = entry.value("name", "");
      // Letter case is ignored and the first match in the board's order is taken. The names passed
      // over are collected for the failure message.
      if (lowercase(name) == lowercase(word)) {
        t.key = entry.value("id", "");
        return t;
      }
      names += (names.empty() ? "" : ", ") + name;
    }
    fail("--track " + word + ": no such file, and no track of that name on " + board.url +
             " (its tracks: " + names + ")",
         2);
  }
  if (!host_read_file(choice.file, kMaxSent, &t.picture, &why)) fail(choice.file + ": " + why);
  map_of_picture(reinterpret_cast<const uint8_t*>(t.picture.data()), t.picture.size(), map);
  t.file = choice.file;
  t.key = track_key(map);
  return t;
}

// The key kept for this name on this board, registered first if none is.
std::string signed_token(board_at& board, const std::string& name) {
  // The place for the key is worked out before the name is registered. The other way round, a
  // player with no such folder would have the name taken and no key kept.
  const std::string path = token_path(board.url, name);
  if (path.empty())
    fail("neither $XDG_DATA_HOME nor $HOME is an absolute folder: nowhere to keep the key");
  std::string token;
  // A kept key is returned without asking the board about it; one the board does not know shows up
  // as the 401 in submit.
  if (read_token(path, &token)) return token;
  const http_answer a = board.ask("POST", "/api/players", json{{"name", name}}.dump());
  if (a.status == 409)
    fail("the name " + name + " is taken on " + board.url +
         "; if it is yours, vantrel-board login --board " + board.url + " --player " + name +
         " keeps its key (\"Your key\" in the page shows it)");
  if (a.status != 201) fail("the board did not register " + name + ": " + answer_error(a));
  token = json_of(a).value("token", "");
  std::string why;
  if (!keep_token(path, board.url, name, token, &why)) fail(why);
  std::printf("%s: registered on %s, the key kept in %s\n", name.c_str(), board.url.c_str(),
              path.c_str());
  return token;
}

// A picture of the player's own that the board has not seen is added first.
void add_track_if_new(board_at& board, const track_word& track, const std::string& token,
                      const options& o) {
  // An empty picture ends the test before any request is made. Of the board's answers only 404
  // leads to an upload; any other status counts as the track being there.
  if (track.picture.empty() || board.ask("GET", "/api/tracks/" + track.key + "/laps").status != 404)
    return;
  std::string title;
  const auto named = o.named.find("--name");
  if (named != o.named.end()) {
    title = named->second;
    const std::string problem = name_problem(title);
    if (!problem.empty()) fail("--name " + title + ": " + problem, 2);
  } else {
    // "tracks/loop.v2.pcx" becomes "loop.v2.pcx" and then "loop.v2". With no slash, find_last_of
    // gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    title = track.file.substr(track.file.find_last_of('/') + 1);
    title = title.substr(0, title.find_last_of('.'));
    if (!name_problem(title).empty()) title.clear();  // the board names it
  }
  const std::string query = title.empty() ? "" : "?name=" + query_escaped(title);
  const http_answer a =
      board.ask("POST", "/api/tracks" + query, track.picture, token, "image/x-pcx");
  // A 409 is let through because the same track may have been added between the two requests; the
  // lap sent next gets the board's own verdict in either case.
  if (a.status != 201 && a.status != 409)
    fail("the board did not take the track " + track.file + ": " + answer_error(a));
}

int submit(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--player", "--name"}, true);
  if (o.word.empty()) fail("submit needs a key script", 2);
  board_at board(board_address(o));
  const std::string name = player_name(o);
  if (name.empty()) fail("needs --player NAME, or player = NAME in the settings file", 2);
  const track_word track = resolve_track(board, needed(o, "--track"));
  if (o.named.count("--name") && track.picture.empty())
    fail("--name names a new track, given as its picture (--track FILE.pcx)", 2);
  std::string keys, why;
  if (!host_read_file(o.word, kMaxSent, &keys, &why)) fail(o.word + ": " + why);

  // The track and the key script are read before this line because signed_token may register the
  // name: a mistyped path ends the command with the board unchanged. The token is then needed for
  // adding the track, and the track has to be there before its lap.
  const std::string token = signed_token(board, name);
  add_track_if_new(board, track, token, o);
  const http_answer a =
      board.ask("POST", "/api/laps", json{{"track", track.key}, {"keys", keys}}.dump(), token);
  if (a.status == 401)
    fail("the board does not know the key kept for " + name + " in " + token_path(board.url, name) +
         "; vantrel-board login keeps the right one");
  if (a.status != 201) fail("the board refused the lap: " + answer_error(a));
  const json lap = json_of(a);
  // The lap's answer gives its rank but not the size of the table, so the list is asked for after
  // the lap was taken. If the track is not found in it, the count prints as 0.
  long players = 0;
  for (const json& t : track_list(board))
    if (t.is_object() && t.value("id", "") == track.key) players = t.value("players", 0L);
  std::printf("lap %ld frames, %s s, rank %ld of %ld%s (lap #%lld on the board)\n",
              lap.value("frames", 0L), seconds_text(lap).c_str(), lap.value("rank", 0L), players,
              lap.value("best", false) ? ", a new best" : "", lap.value("id", 0LL));
  return 0;
}

// The offset counts from 0 while ranks count from 1. An empty array is a valid answer, and the
// callers word that case themselves.
json table(board_at& board, const std::string& key, long limit, long offset) {
  const http_answer a =
      board.ask("GET", "/api/tracks/" + key + "/laps?limit=" + std::to_string(limit) +
                           "&offset=" + std::to_string(offset));
  if (a.status != 200) fail("the board has no table: " + answer_error(a));
  const json rows = json_of(a);
  if (!rows.is_array()) fail("the board's table is not a list");
  return rows;
}

int top(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--limit"}, false);
  board_at board(board_address(o));
  const track_word track = resolve_track(board, needed(o, "--track"));
  const json rows = table(board, track.key, count(o, "--limit", 10, 100), 0);
  if (rows.empty()) std::printf("no laps on this track yet\n");
  for (const json& row : rows)
    std::printf("%4ld  %-24s %7ld  %s\n", row.value("rank", 0L), row.value("player", "").c_str(),
                row.value("frames", 0L), seconds_text(row).c_str());
  return 0;
}

// The kept keys' replay line ("# vantrel-replay --keys lap.keys ...") made
// to name the file they are written to; "" when they have none.
std::string replay_line(std::string* keys, const std::string& out) {
  // With out "best.keys", a kept line "# vantrel-replay --keys lap.keys --track 2" yields
  // "vantrel-replay --keys best.keys --track 2", as long as shell_word leaves that name as it is.
  // The returned line has no "# ", while the one put back into the script does.
  const std::string kKept = "# vantrel-replay --keys lap.keys ";
  const size_t at = keys->find(kKept);
  if (at == std::string::npos) return "";
  const size_t end = keys->find('\n', at);
  const std::string line =
      "vantrel-replay --keys " + shell_word(out) + " " +
      keys->substr(at + kKept.size(), end == std::string::npos ? end : end - at - kKept.size());
  // The replaced span stops short of the newline, so the lines after it stay as they were. It
  // comes after the line is built, which still needs the old text and its positions.
  keys->replace(at, (end == std::string::npos ? keys->size() : end) - at, "# " + line);
  return line;
}

int ghost(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--rank", "-o", "--out"}, false);
  board_at board(board_address(o));
  const track_word track = resolve_track(board, needed(o, "--track"));
  const long rank = count(o, "--rank", 1, 1000000);
  // -o wins when both spellings are given; with neither, needed() ends the command.
  const std::string out = o.named.count("-o") ? o.named.at("-o") : needed(o, "--out");
  // Rank 7 asks for one row at offset 6.
  const json rows = table(board, track.key, 1, rank - 1);
  if (rows.empty())
    fail(rank == 1 ? "no laps on this track yet" : "the table has no rank " + std::to_string(rank));
  const json& row = rows[0];
  const http_answer a =
      board.ask("GET", "/api/laps/" + std::to_string(row.value("id", 0LL)) + "/keys");
  if (a.status != 200) fail("the board did not give the lap's keys: " + answer_error(a));
  std::string keys = a.body, why;
  // This has to come before the write, since it changes the script itself as well as returning the
  // line to print.
  const std::string replay = replay_line(&keys, out);
  if (!write_kept_file(out, "key script", keys, &why, kDevicesWrittenStraight)) fail(why);
  std::printf("%s: the keys of %s's lap #%lld, rank %ld: %ld frames (%s s)\n", out.c_str(),
              row.value("player", "").c_str(), row.value("id", 0LL), rank, row.value("frames", 0L),
              seconds_text(row).c_str());
  if (!replay.empty()) std::printf("replay it: %s\n", replay.c_str());
  std::printf("race it: vantrel --ghost %s\n", shell_word(out).c_str());
  return 0;
}

// The key given: --key-file's first line that is not a comment, else a line
// of standard input.
std::string given_key(const options& o) {
  std::string text;
  const auto file = o.named.find("--key-file");
  if (file != o.named.end()) {
    std::string why;
    if (!host_read_file(file->second, kMaxKeyBytes, &text, &why)) fail(file->second + ": " + why);
  } else {
    // The prompt appears just for a person at a terminal, and on standard error, so piped input
    // stays quiet.
    if (isatty(STDIN_FILENO)) std::fprintf(stderr, "Your key (as the page shows it): ");
    char line[kMaxKeyBytes];
    // One line is read, up to 4095 bytes, so on standard input the key must be on the first line.
    if (!std::fgets(line, sizeof line, stdin)) fail("no key on standard input", 2);
    text = line;
  }
  // "# my key\n  abc \n" returns "abc": the comment line is skipped and the blanks around the key
  // are cut, a carriage return included.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    while (!l.empty() && std::isspace(static_cast<unsigned char>(l.back()))) l.pop_back();
    while (!l.empty() && std::isspace(static_cast<unsigned char>(l.front()))) l.erase(0, 1);
    if (!l.empty() && l[0] != '#') return l;
    at = end + 1;
  }
  fail("no key in " + (file != o.named.end() ? file->second : std::string("standard input")), 2);
}

int login(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--player", "--key-file"}, false);
  board_at board(board_address(o));
  const std::string wanted = player_name(o);
  const std::string key = given_key(o);
  // The key is tried on the board before anything is written, so a mistyped one never replaces a
  // key already kept.
  const http_answer a = board.ask("GET", "/api/players/me", "", key);
  if (a.status == 401) fail("the board at " + board.url + " knows no player by that key");
  if (a.status != 200) fail("the board did not check the key: " + answer_error(a));
  const std::string name = json_of(a).value("name", "");
  if (name.empty()) fail("the board named no player for the key");
  // Both names go through name_key, so they are compared in the form it gives them rather than as
  // typed. From here on the board's spelling is used, for the file's path as well as the messages.
  if (!wanted.empty() && name_key(wanted) != name_key(name))
    fail("the key is " + name + "'s, not " + wanted + "'s", 1);
  const std::string path = token_path(board.url, name);
  if (path.empty())
    fail("neither $XDG_DATA_HOME nor $HOME is an absolute folder: nowhere to keep the key");
  std::string why;
  if (!keep_token(path, board.url, name, key, &why)) fail(why);
  std::printf("%s: the key kept in %s, for the game (player = %s) and vantrel-board submit\n",
              name.c_str(), path.c_str(), name.c_str());
  return 0;
}

}  // namespace

int client_command(const std::string& command, const std::vector<std::string>& args) {
  // Comes before the commands because each of them makes HTTP calls.
  http_client_start();
  if (command == "submit") return submit(args);
  if (command == "top") return top(args);
  if (command == "login") return login(args);
  // Any other word ends up here as well, so the caller must pass one of the four commands.
  return ghost(args);
}
