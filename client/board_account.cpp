#include "client/board_account.h"

#include <sys/stat.h>

#include <cctype>
#include <sstream>
#include <vector>

#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/write_file.h"

namespace {

constexpr size_t kMaxTokensFile = 1u << 20;

struct token_line {
  std::string board, name, token;
};

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<token_line> read_lines(const std::string& path) {
  std::vector<token_line> lines;
  std::string text, why;
  if (!host_read_file(path, kMaxTokensFile, &text, &why)) return lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;  // not ours: passed over, and dropped when written
    lines.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return lines;
}

}  // namespace

std::string tokens_path() {
  const std::string home = data_home();
  return home.empty() ? "" : home + "/vantrel/board-tokens";
}

std::string board_url(const std::string& url) {
  std::string u = url;
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

bool read_token(const std::string& path, const std::string& board, const std::string& name,
                std::string* token) {
  for (const token_line& l : read_lines(path))
    if (l.board == board_url(board) && lowercase(l.name) == lowercase(name) && !l.token.empty()) {
      *token = l.token;
      return true;
    }
  return false;
}

bool keep_token(const std::string& path, const std::string& board, const std::string& name,
                const std::string& token, std::string* why) {
  std::string text;
  for (const token_line& l : read_lines(path))
    if (!(l.board == board_url(board) && lowercase(l.name) == lowercase(name)))
      text += l.board + "\t" + l.name + "\t" + l.token + "\n";
  text += board_url(board) + "\t" + name + "\t" + token + "\n";
  kept_file kept;
  if (!kept_file_open(&kept, path, "board tokens", why, kMakeFolders)) return false;
  // The player's alone, before a byte of it is written.
  fchmod(fileno(kept.file), 0600);
  kept.mode = 0600;
  if (std::fwrite(text.data(), 1, text.size(), kept.file) != text.size()) {
    kept_file_abandon(&kept);
    *why = path + ": cannot write the board tokens";
    return false;
  }
  return kept_file_commit(&kept, why);
}
