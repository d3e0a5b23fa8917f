#pragma once
// Reading a whole file that a player, a track maker or a hostile folder may
// hand us: settings, best laps, key scripts, track pictures, asset sources.

#include <cstddef>
#include <string>

// Reads the regular file at path into *bytes, if it holds at most limit
// bytes. Never waits: a pipe with no writer, a device or a folder is refused
// at once, not read. On failure *bytes is empty, *why says why ("No such
// file or directory", "Is a directory", "not a regular file", "larger than
// 16 MiB") and, where error is given, *error holds the reason's number:
// errno's (ENOENT, EISDIR, ...), EFBIG for a file over the limit, 0 for one
// that is not a regular file. Called by each program's readers, whenever.
bool host_read_file(const std::string& path, size_t limit, std::string* bytes, std::string* why,
                    int* error = nullptr);
// The same for a reader that needs no more than the first limit bytes of a
// file: a longer file is not refused, its first limit bytes are read.
bool host_read_file_start(const std::string& path, size_t limit, std::string* bytes,
                          std::string* why, int* error = nullptr);

// The limit for the files the programs read whole (pictures, best laps, asset
// sources): far larger than any of them (a 320 x 200 picture is under 80 KiB,
// an hour's lap at a key a frame under 1 MiB), so that a wrong file is refused
// rather than read without bound.
inline constexpr size_t kMaxReadBytes = 16u << 20;

// How host_read_file says a limit: "16 MiB", "64 KiB", "100 bytes".
std::string host_size_words(size_t bytes);
