#include "tools/replay/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/track_choice.h"
#include "host/same_file.h"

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
  for (const std::string& ghost : o.ghosts) read("--ghost " + ghost, ghost, true);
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
  for (const named_file& f : all) ids.push_back(file_identity(f.path));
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
