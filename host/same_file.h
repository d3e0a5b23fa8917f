// Whether two names a program is given lead to one file, so that an output
// never overwrites an input (or another output) it was also given.
#pragma once

#include <string>

// What tells two names of one file apart from two files: the device and
// inode of a file that exists, else the real path of the folder it will be
// made in and its name there, after any link that points to where it will
// be made. Empty for what writing cannot clobber (a device, a pipe) and for a
// path whose folder does not exist.
std::string file_identity(const std::string& path);

// True when both paths lead to one file (through links, hard links, "..").
bool same_file(const std::string& a, const std::string& b);
