/*
 * Runs one of three commands against a board over HTTP. client_command hands the arguments to
 * submit, top or ghost, and each parses its options, opens a board_link and turns the track word
 * into a key before it asks the board anything. submit then goes in a fixed order: a token first,
 * the track's picture if the board lacks it, and last the lap, which needs both. Expected errors
 * are thrown as a failure from wherever they are found, and client_command turns them into a line
 * on stderr and an exit status.
 */
#include "board/client.h"

#include <httplib.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "board/digest.h"
#include "board/players.h"
#include "board/track_key.h"
#include "desktop/settings.h"
#include "game/track_choice.h"
#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/write_file.h"

using nlohmann::json;

const char* const kClientUsage =
    "       vantrel-board submit FILE [--board URL] --track N|FILE.pcx|KEY --player NAME\n"
    "       vantrel-board top [--board URL] --track N|FILE.pcx|KEY [--limit N]\n"
    "       vantrel-board ghost [--board URL] --track N|FILE.pcx|KEY [--rank R] -o FILE";

namespace {

// The longest a client waits on the board, for a lap (verified there) or a
// track (checked there, which takes seconds).
constexpr int kWaitSeconds = 60;
// The largest key script or track picture sent: the board's own limit.
constexpr size_t kMaxSent = 1u << 20;

// The one exception client_command catches. Its status becomes the exit status, and 2 also prints
// the usage lines.
struct failure {
  int status;
  std::string line;
};

[[noreturn]] void fail(const std::string& line, int status = 1) { throw failure{status, line}; }

// The board's URL as a client for it and the path the API lies under.
struct board_link {
  // url is kept without trailing slashes. token_path hashes it, so a board typed with and without
  // a final slash finds the same token file.
  std::string url, base;
  std::unique_ptr<httplib::Client> client;
  explicit board_link(std::string given) : url(std::move(given)) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos ||
        (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0))
      fail("--board takes a URL, http://HOST[:PORT][/PATH], not '" + url + "'", 2);
    const size_t path = url.find('/', scheme + 3);
    base = path == std::string::npos ? "" : url.substr(path);
    client = std::make_unique<httplib::Client>(url.substr(0, path));
    client->set_connection_timeout(10, 0);
    client->set_read_timeout(kWaitSeconds, 0);
    client->set_write_timeout(kWaitSeconds, 0);
    client->set_tcp_nodelay(true);
  }

  // The answer's status and body; fails when the board cannot be reached.
  std::pair<int, std::string> ask(const std::string& method, const std::string& path,
                                  const std::string& body = "", const std::string& type = "",
                                  const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string at = base + path;
    httplib::Result r = method == "GET" ? client->Get(at.c_str(), headers)
                                        : client->Post(at.c_str(), headers, body, type.c_str());
    // Only the lack of any HTTP answer ends the command here. An error status is returned like any
    // other, because submit goes on after some of them.
    if (!r) {
      std::string what = httplib::to_string(r.error());
      for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fail("cannot reach the board at " + url + " (" + what + " failed)");
    }
    return {r->status, r->body};
  }
};

// The board's one line for a refusal, or the status when it sent none.
std::string refusal(int status, const std::string& body) {
  // The false argument makes bad JSON a discarded value instead of an exception. That is no
  // object, so a body such as a proxy's HTML page falls through to the status line.
  const json j = json::parse(body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    std::string line = j["error"];
    if (j.contains("problems") && j["problems"].is_array())
      for (const json& p : j["problems"])
        if (p.is_string()) line += "\n  " + p.get<std::string>();
    return line;
  }
  return "status " + std::to_string(status);
}

// For answers that have to be JSON: a bad body becomes a failure, so it reaches the user through
// client_command like other errors.
json json_of(const std::string& body) {
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) fail("the board's answer is not JSON");
  return j;
}

// key is set whichever way the track was named. picture and file are filled only for a picture
// file, and submit takes a non-empty picture as the sign that the track may have to be added.
struct track_word {
  std::string key;
  std::string picture;  // a player's picture given by its file, to add if the board has it not
  std::string file;
};

// Tries the word as a key first, then as a track number or picture file. Both of the latter end in
// track_key over the decoded map, so the key depends on the map and not on how the track was
// named.
track_word resolve_track(const std::string& word) {
  track_word t;
  if (is_track_key(word)) {
    t.key = word;
    // submit compares this key with the ids the board lists, so a key typed in capitals has to be
    // lowered first.
    for (char& c : t.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  }
  track_choice choice;
  std::string why;
  if (!parse_track_choice(word, &choice, &why)) fail(why, 2);
  uint8_t map[kTrackTexels];
  if (choice.file.empty()) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(choice.number, &size);
    map_of_picture(bytes, size, map);
  } else {
    if (!host_read_file(choice.file, kMaxSent, &t.picture, &why)) fail(choice.file + ": " + why);
    map_of_picture(reinterpret_cast<const uint8_t*>(t.picture.data()), t.picture.size(), map);
    t.file = choice.file;
  }
  t.key = track_key(map);
  return t;
}

// The file name is the first 16 hex digits of a hash over the URL and the name's key, so neither
// has to be fit for a file name. The newline keeps the two parts distinct. A change to any part of
// this would make the tokens already kept unfindable.
std::string token_path(const std::string& url, const std::string& name) {
  const std::string home = data_home();
  if (home.empty())
    fail("neither $XDG_DATA_HOME nor $HOME is an absolute folder: nowhere to keep the token");
  const std::string who = url + "\n" + name_key(name);
  return home + "/vantrel/board-" + sha256_hex(who.data(), who.size()).substr(0, 16) + ".token";
}

// The token kept for this name on this board, or "".
std::string kept_token(const std::string& path) {
  std::string text, why;
  int error = 0;
  if (!host_read_file(path, 4096, &text, &why, &error)) {
    // A missing file means the name is not yet registered from here, and the empty answer makes
    // submit register it. Any other error stops the command, so a token that merely cannot be read
    // does not lead to a second registration.
    if (error == ENOENT) return "";
    fail(path + ": " + why);
  }
  std::string token;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Comment lines are skipped and the last other line wins. Of the two lines keep_token writes,
    // that is the second.
    if (!line.empty() && line[0] != '#') token = line;
    at = end + 1;
  }
  return token;
}

void keep_token(const std::string& path, const std::string& url, const std::string& name,
                const std::string& token) {
  kept_file kept;
  std::string why;
  if (!kept_file_open(&kept, path, "token", &why, kMakeFolders)) fail(why);
  // Readable by the player alone, from before a byte of it is written.
  fchmod(fileno(kept.file), 0600);
  std::fprintf(kept.file, "# The token of %s on the board at %s. Keep it to yourself.\n%s\n",
               name.c_str(), url.c_str(), token.c_str());
  if (!kept_file_commit(&kept, &why)) fail(why);
}

// The options after the command: --name value pairs and at most one word.
struct options {
  std::map<std::string, std::string> named;
  std::string word;
};

// An option takes the next argument whatever it looks like: in "--limit -5" the value is "-5",
// which count then refuses. An option given twice keeps its last value, and a lone "-" counts as a
// word.
options parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
              bool takes_word) {
  options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (const std::string& k : allowed) known = known || k == a;
      if (!known) fail("unknown option '" + a + "'", 2);
      if (i + 1 >= args.size()) fail("option " + a + " needs a value", 2);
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

// --board, else the settings file's `board =`, as the game reads it.
std::string board_address(const options& o) {
  // The command line wins, and the settings file is not read at all when --board is given.
  const auto found = o.named.find("--board");
  if (found != o.named.end()) return found->second;
  std::vector<std::string> problems;
  const std::string path = settings_path();
  const settings s = load_settings(
      path, [](const char*) { return true; }, &problems);
  if (s.board.empty())
    fail("needs --board URL, or board = URL in " + (path.empty() ? "the settings file" : path), 2);
  return s.board;
}

long count(const options& o, const char* name, long fallback, long most) {
  const auto found = o.named.find(name);
  if (found == o.named.end()) return fallback;
  const std::string& v = found->second;
  // The tests run left to right, so stol sees only one to seven digits and can neither throw nor
  // overflow. Seven digits are enough for the largest limit in use, ghost's 1000000.
  if (v.empty() || v.size() > 7 || v.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(v) < 1 || std::stol(v) > most)
    fail(std::string(name) + " takes a whole number from 1 to " + std::to_string(most), 2);
  return std::stol(v);
}

std::string seconds_text(const json& lap) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", lap.value("seconds", 0.0));
  return text;
}

int submit(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--player"}, true);
  if (o.word.empty()) fail("submit needs a key script", 2);
  board_link board(board_address(o));
  const track_word track = resolve_track(needed(o, "--track"));
  const std::string name = needed(o, "--player");
  // The name and the key script are checked before the first request, so a bad name or a mistyped
  // file name registers nothing on the board.
  const std::string problem = name_problem(name);
  if (!problem.empty()) fail(problem, 2);
  std::string keys, why;
  if (!host_read_file(o.word, kMaxSent, &keys, &why)) fail(o.word + ": " + why);

  const std::string path = token_path(board.url, name);
  std::string token = kept_token(path);
  if (token.empty()) {
    const auto [status, body] =
        board.ask("POST", "/api/players", json{{"name", name}}.dump(), "application/json");
    if (status != 201) fail("the board did not register " + name + ": " + refusal(status, body));
    token = json_of(body).value("token", "");
    // Kept before the lap is sent: if a later step fails, the next submit finds the token and does
    // not register the name again.
    keep_token(path, board.url, name, token);
    std::printf("%s: registered on %s, the token kept in %s\n", name.c_str(), board.url.c_str(),
                path.c_str());
  }
  // A picture of the player's own that the board has not seen is added first.
  if (!track.picture.empty() &&
      board.ask("GET", "/api/tracks/" + track.key + "/laps").first == 404) {
    // The title is the file's name without folders or its last extension: "tracks/my.loop.pcx"
    // gives "my.loop". With no slash, npos + 1 is 0 and the whole name is used.
    std::string title = track.file.substr(track.file.find_last_of('/') + 1);
    title = title.substr(0, title.find_last_of('.'));
    std::string query;
    // A title that breaks the rules for names is left out, and the track is sent without one.
    if (name_problem(title).empty()) {
      query = "?name=";
      // Bytes other than letters and digits are percent-encoded, so "a b" becomes "a%20b". The
      // unsigned char keeps bytes above 127 to two hex digits, which with the sign and the ending
      // null just fill escaped.
      for (unsigned char c : title) {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        query += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escaped);
      }
    }
    const auto [status, body] =
        board.ask("POST", "/api/tracks" + query, track.picture, "image/x-pcx", token);
    // A conflict (409) passes as well as 201, so a track someone else added between the two
    // requests does not stop the lap.
    if (status != 201 && status != 409)
      fail("the board did not take the track " + track.file + ": " + refusal(status, body));
  }
  const auto [status, body] =
      board.ask("POST", "/api/laps", json{{"track", track.key}, {"keys", keys}}.dump(),
                "application/json", token);
  if (status != 201) fail("the board refused the lap: " + refusal(status, body));
  const json lap = json_of(body);
  const auto [t_status, t_body] = board.ask("GET", "/api/tracks");
  // The count of players is only for the line printed below. The lap is already stored, so if the
  // list cannot be had the count stays 0 and the command still succeeds.
  long players = 0;
  if (t_status == 200)
    for (const json& t : json_of(t_body))
      if (t.value("id", "") == track.key) players = t.value("players", 0L);
  std::printf("lap %lld: %ld frames (%s s), splits %ld %ld %ld, rank %ld of %ld%s\n",
              lap.value("id", 0LL), lap.value("frames", 0L), seconds_text(lap).c_str(),
              lap["splits"][0].get<long>(), lap["splits"][1].get<long>(),
              lap["splits"][2].get<long>(), lap.value("rank", 0L), players,
              lap.value("best", false) ? ", a new best" : "");
  return 0;
}

// Fetches one stretch of the table: limit rows, starting after the first offset rows. A track with
// too few laps may give an empty list, which ghost checks for.
json table(board_link& board, const std::string& key, long limit, long offset) {
  const auto [status, body] =
      board.ask("GET", "/api/tracks/" + key + "/laps?limit=" + std::to_string(limit) +
                           "&offset=" + std::to_string(offset));
  if (status != 200) fail("the board has no table: " + refusal(status, body));
  const json rows = json_of(body);
  if (!rows.is_array()) fail("the board's table is not a list");
  return rows;
}

int top(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--limit"}, false);
  board_link board(board_address(o));
  const track_word track = resolve_track(needed(o, "--track"));
  // Ten rows unless --limit says otherwise, and at most 100, all from a single request.
  for (const json& row : table(board, track.key, count(o, "--limit", 10, 100), 0))
    std::printf("%4ld  %-24s %7ld  %s\n", row.value("rank", 0L), row.value("player", "").c_str(),
                row.value("frames", 0L), seconds_text(row).c_str());
  return 0;
}

int ghost(const std::vector<std::string>& args) {
  const options o = parse(args, {"--board", "--track", "--rank", "-o", "--out"}, false);
  board_link board(board_address(o));
  const track_word track = resolve_track(needed(o, "--track"));
  const long rank = count(o, "--rank", 1, 1000000);
  // -o wins if both spellings are given. needed is reached only without -o, so it names --out when
  // neither is there.
  const std::string out = o.named.count("-o") ? o.named.at("-o") : needed(o, "--out");
  // Ranks count from 1 and offsets from 0: rank 3 asks for one row at offset 2.
  const json rows = table(board, track.key, 1, rank - 1);
  if (rows.empty()) fail("the table has no rank " + std::to_string(rank));
  const json& row = rows[0];
  // The table row gives only the lap's id and figures. The keys come from a second request, as
  // plain text that is written out unchanged.
  const auto [status, keys] =
      board.ask("GET", "/api/laps/" + std::to_string(row.value("id", 0LL)) + "/keys");
  if (status != 200) fail("the board did not give the lap's keys: " + refusal(status, keys));
  std::string why;
  if (!write_kept_file(out, "key script", keys, &why, kDevicesWrittenStraight)) fail(why);
  std::printf("%s: the keys of %s's lap %lld, rank %ld: %ld frames (%s s)\n", out.c_str(),
              row.value("player", "").c_str(), row.value("id", 0LL), rank, row.value("frames", 0L),
              seconds_text(row).c_str());
  return 0;
}

}  // namespace

// Any command other than submit and top runs ghost, so the caller must pass only these three
// names.
int client_command(const std::string& command, const std::vector<std::string>& args) {
  try {
    if (command == "submit") return submit(args);
    if (command == "top") return top(args);
    return ghost(args);
  } catch (const failure& f) {
    std::fprintf(stderr, "vantrel-board: %s\n", f.line.c_str());
    if (f.status == 2) std::fprintf(stderr, "usage:\n%s\n", kClientUsage);
    return f.status;
  }
}
