#include "board/site_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/open_beneath.h"

namespace {

struct file_type {
  const char* extension;
  const char* type;
};
constexpr file_type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".pcx", "image/x-pcx"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
};

bool ends_with(const std::string& s, const char* end) {
  const std::string e = end;
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Only plain names: letters, digits, '-', '_', '.', and '/' between them,
// no part beginning with a dot (so no "..", no hidden file).
bool plain_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '/';
    if (!plain) return false;
    // path[i - 1] exists because the first character is known to be '/'. This refuses "/../x" and
    // "/.git", while "/a.b" passes.
    if (c == '.' && path[i - 1] == '/') return false;
    if (c == '/' && i + 1 < path.size() && path[i + 1] == '/') return false;
  }
  return true;
}

}  // namespace

api_response site_file(const std::string& folder, const std::string& path) {
  if (!plain_path(path)) return error_response(404, "no such file on the site");
  const std::string name = path.back() == '/' ? path + "index.html" : path;
  // Opened beneath the folder, so that no link inside it leads a client out;
  // sent from the file as the client reads, never held whole.
  std::string why;
  const int fd = host_open_beneath(folder, name.substr(1), &why);
  struct stat about {};
  if (fd < 0 || fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    if (fd >= 0) close(fd);
    return error_response(404, "no such file on the site");
  }
  const char* type = "application/octet-stream";
  for (const file_type& t : kTypes)
    if (ends_with(name, t.extension)) type = t.type;
  api_response r{200, type, ""};
  r.file = fd;
  r.file_size = static_cast<uint64_t>(about.st_size);
  return r;
}
