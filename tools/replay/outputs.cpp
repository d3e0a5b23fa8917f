#include "tools/replay/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/track_choice.h"

namespace {

struct named_file {
  std::string option;  // as the user typed it: "--trace t.csv"
  std::string path;
  const char* what;  // for the message: "trace"; "" for an input
  bool is_folder;    // --dump
};

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What tells two names of one file apart from two files: the device and inode
// of a file that exists, else the real path of the folder it will be made in
// and its name there, after any link that points to where it will be made.
// Empty for what writing cannot clobber (a device, a pipe).
std::string identity(std::string path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return "";
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  for (int hops = 0; hops < 16; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string to(target, static_cast<size_t>(n));
    path = to[0] == '/' ? to : folder_of(path) + "/" + to;
  }
  char folder[PATH_MAX];
  if (!realpath(folder_of(path).c_str(), folder)) return "";
  return "path " + std::string(folder) + "/" + name_of(path);
}

// Whether the output can be made: its folder exists and takes new files, and
// what is there already is of the right kind and writable.
bool writable(const named_file& f, std::string* why) {
  struct stat st;
  if (stat(f.path.c_str(), &st) == 0) {
    if (f.is_folder && !S_ISDIR(st.st_mode))
      errno = ENOTDIR;
    else if (!f.is_folder && S_ISDIR(st.st_mode))
      errno = EISDIR;
    else if (access(f.path.c_str(), W_OK) == 0)
      return true;
    *why = std::strerror(errno);
    return false;
  }
  if (errno == ENOENT && access(folder_of(f.path).c_str(), W_OK | X_OK) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

}  // namespace

int check_outputs(const replay_options& o, std::string* error) {
  std::vector<named_file> outputs;
  const auto add = [&](const char* option, const std::string& path, const char* what, bool folder) {
    if (!path.empty()) outputs.push_back({std::string(option) + path, path, what, folder});
  };
  add("--trace ", o.trace, "trace", false);
  add("--sums ", o.sums, "checksums", false);
  add("--gif ", o.gif, "animation", false);
  add("--wav ", o.wav, "sound", false);
  add("--record ", o.record, "recording", false);
  add("--dump ", o.dump, "dump folder", true);
  for (const png_request& png : o.pngs)
    add(("--png " + std::to_string(png.frame) + ":").c_str(), png.path, "picture", false);

  // Every file the run reads is read before the outputs are written, but an
  // output over one would lose it: the key script, the ghost's, the track
  // and the pictures read from the asset folder, where there are any.
  std::vector<named_file> all;
  const auto read = [&](const std::string& option, const std::string& path, bool must_exist) {
    struct stat st;
    if (!path.empty() && (must_exist || stat(path.c_str(), &st) == 0))
      all.push_back({option, path, "", false});
  };
  read("--keys " + o.keys, o.keys, true);
  read("--ghost " + o.ghost, o.ghost, true);
  read("--track " + o.track.file, o.track.file, true);
  const char* assets = o.assets.c_str();
  if (o.track.file.empty()) {
    const std::string track = track_picture_path(o.track, assets);
    read("the track picture " + track, track, false);
  }
  const std::string cars = picture_path(assets, "cars.pcx");
  read("the car picture " + cars, cars, false);
  all.insert(all.end(), outputs.begin(), outputs.end());
  std::vector<std::string> ids;
  for (const named_file& f : all) ids.push_back(identity(f.path));
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      // Two inputs may well be one file: a lap raced against itself.
      if (!ids[i].empty() && ids[i] == ids[j] && *all[j].what) {
        *error = all[i].option + " and " + all[j].option + " name the same file";
        return 2;
      }

  for (const named_file& f : outputs) {
    std::string why;
    if (writable(f, &why)) continue;
    *error =
        f.path + ": cannot " + (f.is_folder ? "make the " : "write the ") + f.what + ": " + why;
    return 1;
  }
  return 0;
}

void cut_to_whole_lines(std::FILE* f) {
  if (!f) return;
  std::fflush(f);
  const int fd = fileno(f);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  // A line is far shorter than this; look back for the last newline.
  char tail[4096];
  const off_t from = st.st_size > static_cast<off_t>(sizeof tail)
                         ? st.st_size - static_cast<off_t>(sizeof tail)
                         : 0;
  // Read through a second opening: the output itself was opened to write only.
  const int reader = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (reader < 0) return;
  const ssize_t n = pread(reader, tail, static_cast<size_t>(st.st_size - from), from);
  close(reader);
  if (n <= 0) return;
  ssize_t end = n;
  while (end > 0 && tail[end - 1] != '\n') --end;
  if (from + end != st.st_size && ftruncate(fd, from + end) != 0) return;
}
