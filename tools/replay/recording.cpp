#include "tools/replay/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "game/track_choice.h"

namespace {

// The folder a path lies in, for making its rename durable.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool failed(const std::string& path, std::string* error) {
  *error = path + ": cannot write the recording: " + std::strerror(errno);
  return false;
}

}  // namespace

bool recording_start(recording* r, const std::string& target, std::string* error) {
  r->target = r->place = target;
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A rename would fail on it at the end, or replace a device's name.
    *error = target + ": cannot write the recording: " +
             (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  // A link to a recording: the drive replaces the file it leads to, and the
  // link stays a link.
  char real[PATH_MAX];
  struct stat link;
  if (exists && lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      realpath(target.c_str(), real))
    r->place = real;
  int fd = -1;
  // However many drives cut short lie there already, the next name is free.
  for (long n = 1; fd < 0; ++n) {
    r->partial = r->place + ".partial" + (n > 1 ? "-" + std::to_string(n) : "");
    // Never one that exists: it may be a drive cut short that the player keeps.
    fd = open(r->partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failed(target, error);
  }
  // The new file takes the old one's permissions, as an edit in place would.
  if (exists) fchmod(fd, st.st_mode & 07777);
  r->file = fdopen(fd, "w");
  if (!r->file) {
    close(fd);
    unlink(r->partial.c_str());
    return failed(target, error);
  }
  std::fputs(
      "# A drive recorded by vantrel-replay --record, each key at the frame whose car step\n"
      "# saw it. The last line gives the number of frames to replay it with; a drive cut\n"
      "# short has none, so give --frames past its last key.\n",
      r->file);
  if (std::fflush(r->file) != 0) {
    failed(r->partial, error);
    recording_abandon(r, false);
    return false;
  }
  return true;
}

bool recording_write_frame(recording* r, const std::vector<key_event>& events, std::string* error) {
  if (r->written == events.size()) return true;
  const std::vector<key_event> frame(events.begin() + static_cast<long>(r->written), events.end());
  r->written = events.size();
  const std::string line = format_key_script(frame);
  if (std::fwrite(line.data(), 1, line.size(), r->file) != line.size() || std::fflush(r->file) != 0)
    return failed(r->partial, error);
  return true;
}

bool recording_finish(recording* r, long frames, std::string* error) {
  // The line as written replays the drive: the track is named unless it is the default.
  std::fprintf(r->file, "# %ld frames: vantrel-replay --keys %s --frames %ld%s%s\n", frames,
               shell_word(r->target).c_str(), frames, r->track.empty() ? "" : " ",
               r->track.c_str());
  const bool written = std::fflush(r->file) == 0 && fsync(fileno(r->file)) == 0;
  const int saved = errno;
  const bool closed = std::fclose(r->file) == 0;
  r->file = nullptr;
  if (!written || !closed) {
    errno = written ? errno : saved;
    return failed(r->partial, error);
  }
  if (std::rename(r->partial.c_str(), r->place.c_str()) != 0) {
    *error =
        r->partial + ": cannot rename the recording to " + r->target + ": " + std::strerror(errno);
    return false;
  }
  // The rename itself outlasts a power cut once the folder is on disk.
  const int dir = open(folder_of(r->place).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void recording_abandon(recording* r, bool driven) {
  if (!r->file) return;
  std::fclose(r->file);
  r->file = nullptr;
  if (!driven) unlink(r->partial.c_str());
}
