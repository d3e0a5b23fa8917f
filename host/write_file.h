// Writing a file we keep (a best lap, a picture, a track, a recording's end):
// the new content goes to a new file beside the old one, is synced, and is
// renamed over it, so a crash, a full disk or a signal leaves the old file or
// the new one, never half of either.
#pragma once

#include <cstdio>
#include <string>

struct kept_file {
  std::string path;       // as the caller named it, for messages
  std::string what;       // what it holds, for messages: "picture", "best lap"
  std::string target;     // the file written: where a link at the path leads
  std::string temporary;  // the new file beside it until it is put in place
  std::FILE* file = nullptr;
  int mode = 0644;        // of the new file: the old one's, if there was one
  bool straight = false;  // a device written as it is, with nothing to rename
};

// How kept_file_open treats what it finds.
enum kept_file_flags : unsigned {
  kMakeFolders = 1,  // the folder and its parents made if missing
  // A device or pipe at the path (/dev/stdout, /dev/null) is written
  // straight into; without this flag it is refused.
  kDevicesWrittenStraight = 2,
};

// Opens a new file beside path under a name of its own, for the content of
// path. A link at path is followed: the file it leads to is the one
// replaced, with its permissions. Refused, with *why ("PATH: cannot write
// the WHAT: REASON"), when path is a folder, a device or pipe (unless the
// flags let it be written straight), or its folder cannot be written.
bool kept_file_open(kept_file* kept, const std::string& path, const char* what, std::string* why,
                    unsigned flags = 0);

// Flushes and syncs the new file, renames it over the target and syncs the
// folder. False with *why (the system's reason), the target untouched and
// the new file gone, when any of that fails.
bool kept_file_commit(kept_file* kept, std::string* why);

// Gives up: the new file is removed, the target untouched.
void kept_file_abandon(kept_file* kept);

// Makes folder and its parents where missing; false with *why ("PART:
// cannot make the folder: REASON") when one cannot be made.
bool make_folders(const std::string& folder, std::string* why);

// Removes the new files that writers of path left beside it when they were
// killed before their rename (PATH.new-XXXXXX). Only for a caller that holds
// the file's lock (host/file_lock.h), so that no writer at work loses its own.
void kept_file_clear_leftovers(const std::string& path);

// The whole of bytes as the content of path, as above.
bool write_kept_file(const std::string& path, const char* what, const std::string& bytes,
                     std::string* why, unsigned flags = 0);
