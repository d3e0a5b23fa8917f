/*
 * Names, reads and writes the small files that hold a player's key to a board. The token's path
 * comes from a digest of board and name, and the paths of the two files beside it are made from
 * that path by changing its ending, so an empty path stays empty through all of them.
 */
#include "client/board_account.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "digest/digest.h"
#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/write_file.h"

namespace {
constexpr size_t kMaxTokenFile = 4096;
}  // namespace

std::string board_url(const std::string& url) {
  std::string u = url;
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

std::string token_path(const std::string& board, const std::string& name) {
  const std::string home = data_home();
  if (home.empty()) return "";
  // The board's rule: two names that differ only in case are one.
  std::string key = name;
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
  // undefined.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string who = board_url(board) + "\n" + key;
  return home + "/vantrel/board-" + sha256_hex(who.data(), who.size()).substr(0, 16) + ".token";
}

std::string offered_path(const std::string& board, const std::string& name) {
  std::string path = token_path(board, name);
  // Six is the length of ".token", the ending token_path gives; a change to that ending must be
  // made here and in asked_path too.
  if (!path.empty()) path.replace(path.size() - 6, 6, ".sent");
  return path;
}

std::string new_board_token() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may be interrupted by a signal or give fewer bytes than asked, so only what came is
  // counted and the rest is asked for again.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return hex_of(bytes, sizeof bytes);
}

std::string asked_path(const std::string& token_file) {
  std::string path = token_file;
  if (!path.empty()) path.replace(path.size() - 6, 6, ".asked");
  return path;
}

bool read_token(const std::string& path, std::string* token) {
  std::string text, why;
  if (!host_read_file(path, kMaxTokenFile, &text, &why)) return false;
  std::string found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // The last line that is neither empty nor a comment wins; *token is left as it was when there
    // is none.
    if (!line.empty() && line[0] != '#') found = line;
    at = end + 1;
  }
  if (found.empty()) return false;
  *token = found;
  return true;
}

bool keep_token(const std::string& path, const std::string& board, const std::string& name,
                const std::string& token, std::string* why) {
  kept_file kept;
  if (!kept_file_open(&kept, path, "token", why, kMakeFolders)) return false;
  // The player's alone, before a byte of it is written.
  fchmod(fileno(kept.file), 0600);
  kept.mode = 0600;
  std::fprintf(kept.file, "# The token of %s on the board at %s. Keep it to yourself.\n%s\n",
               name.c_str(), board_url(board).c_str(), token.c_str());
  return kept_file_commit(&kept, why);
}
