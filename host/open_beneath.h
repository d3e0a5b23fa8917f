#pragma once
// Opening a file that a client names beneath a folder the operator named (a
// site's files): whatever the name or the links on its way, nothing outside
// the folder is ever opened.

#include <string>

// Opens `relative` (a path without a leading '/') beneath `folder` for
// reading: a link that leads out of the folder, an absolute link or a ".."
// that climbs above it is refused (ELOOP or EXDEV in *error, as the system
// says), not followed. With the kernel's openat2 the links within the folder
// are followed; without it (an old kernel, or a filter that refuses it) the
// path is walked a part at a time and no link is followed at all. The open
// descriptor (O_RDONLY, O_CLOEXEC), or -1 with *why and *error.
int host_open_beneath(const std::string& folder, const std::string& relative, std::string* why,
                      int* error = nullptr);
