/*
 * Replaces a file by way of a temporary one in the target's own folder, where a rename can swap it
 * in as one step. A kept_file carries the state: opening fills in the target and either a
 * temporary name or the straight mark, the caller writes to its stream, and commit or abandon ends
 * it, acting on those same fields. write_kept_file runs that sequence for content already in
 * memory. Clearing leftovers derives the target and suffix as opening does, so it looks for the
 * very names opening makes.
 */
#include "host/write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What the new file beside a target is called after the target's name.
constexpr const char* kNewSuffix = ".new-";

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Makes each prefix that ends before a slash, then the whole: a/b/c makes a, a/b and a/b/c.
// Starting at 1 keeps the leading slash of an absolute path from giving an empty part.
bool make_folders(const std::string& folder, std::string* why) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *why = part + ": cannot make the folder: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

namespace {

// The file a path names once every link on the way is followed; the path
// itself when nothing is there yet (or a link leads nowhere yet).
std::string followed(const std::string& path) {
  std::string at = path;
  // The bound ends the walk when links lead round in a ring.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char to[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), to, sizeof to - 1);
    if (n <= 0) return at;
    to[n] = '\0';
    at = to[0] == '/' ? std::string(to) : folder_of(at) + "/" + to;
  }
  return at;
}

// The result is false every time, so that callers can report and fail in one return statement.
bool refuse(const kept_file& kept, const std::string& reason, std::string* why) {
  *why = kept.path + ": cannot write the " + kept.what + ": " + reason;
  return false;
}

}  // namespace

bool kept_file_open(kept_file* kept, const std::string& path, const char* what, std::string* why,
                    unsigned flags) {
  *kept = kept_file{};
  kept->path = path;
  kept->what = what;
  kept->target = followed(path);
  struct stat st;
  if (stat(kept->target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refuse(*kept, std::strerror(EISDIR), why);
    if (!S_ISREG(st.st_mode)) {
      if (!(flags & kDevicesWrittenStraight))
        return refuse(*kept, "not a regular file, and only a file is written over", why);
      kept->straight = true;
      kept->file = std::fopen(kept->target.c_str(), "wb");
      if (!kept->file) return refuse(*kept, std::strerror(errno), why);
      return true;
    }
    // Keeps the permission bits and drops the file type: 0100644 becomes 0644.
    kept->mode = st.st_mode & 07777;
  }
  const std::string folder = folder_of(kept->target);
  if ((flags & kMakeFolders) && !make_folders(folder, why)) return false;
  // A name of its own beside the target: never one another writer holds.
  std::string name = kept->target + kNewSuffix + "XXXXXX";
  // mkostemp writes the chosen letters over the X's in name itself, so name is stored only
  // afterwards.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return refuse(*kept, std::strerror(errno), why);
  kept->temporary = name;
  // mkostemp makes the file private to its owner; this gives it the old file's mode, or 0644,
  // whatever the umask.
  fchmod(fd, static_cast<mode_t>(kept->mode));
  kept->file = fdopen(fd, "wb");
  if (!kept->file) {
    // Saved first, as close and unlink may change errno.
    const int error = errno;
    close(fd);
    unlink(kept->temporary.c_str());
    return refuse(*kept, std::strerror(error), why);
  }
  return true;
}

// The order matters: the stream is flushed, then synced, then closed, and the rename comes only if
// all of that worked, so the target never gets content that failed to reach the disk. The first
// error is the one reported.
bool kept_file_commit(kept_file* kept, std::string* why) {
  if (!kept->file) return refuse(*kept, "not open", why);
  int error = 0;
  // ferror also catches a write that failed earlier, when errno may no longer tell why; EIO stands
  // in then.
  if (std::fflush(kept->file) != 0 || std::ferror(kept->file)) error = errno ? errno : EIO;
  if (!error && !kept->straight && fsync(fileno(kept->file)) != 0) error = errno;
  // Closed even after an error, so the stream is not leaked.
  if (std::fclose(kept->file) != 0 && !error) error = errno;
  kept->file = nullptr;
  if (kept->straight) return error ? refuse(*kept, std::strerror(error), why) : true;
  if (!error && std::rename(kept->temporary.c_str(), kept->target.c_str()) != 0) error = errno;
  if (error) {
    unlink(kept->temporary.c_str());
    return refuse(*kept, std::strerror(error), why);
  }
  // The rename itself outlives a crash only once the folder is synced.
  const int folder = open(folder_of(kept->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure here is not reported: the new content is already in place.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

// The path and what fields stay set, so the caller can still word an error from them. What went
// straight into a device cannot be taken back.
void kept_file_abandon(kept_file* kept) {
  if (kept->file) std::fclose(kept->file);
  kept->file = nullptr;
  if (!kept->straight && !kept->temporary.empty()) unlink(kept->temporary.c_str());
}

void kept_file_clear_leftovers(const std::string& path) {
  const std::string target = followed(path);
  const size_t slash = target.rfind('/');
  // Entries are compared by bare name, so the target's folder is cut off: runs/lap looks for names
  // starting with lap.new- in runs.
  const std::string prefix =
      (slash == std::string::npos ? target : target.substr(slash + 1)) + kNewSuffix;
  const std::string folder = folder_of(target);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir))
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      unlink((folder + "/" + entry->d_name).c_str());
  closedir(dir);
}

bool write_kept_file(const std::string& path, const char* what, const std::string& bytes,
                     std::string* why, unsigned flags) {
  kept_file kept;
  if (!kept_file_open(&kept, path, what, why, flags)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), kept.file) != bytes.size()) {
    // Taken before abandoning, whose fclose and unlink may overwrite it.
    const int error = errno;
    kept_file_abandon(&kept);
    return refuse(kept, std::strerror(error), why);
  }
  return kept_file_commit(&kept, why);
}
