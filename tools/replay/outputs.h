// The runner's outputs before and after a run: none may name the file of
// another or of an input, each must be writable before the first frame,
// and a file cut short by a failure ends on its last whole line.
#pragma once

#include <cstdio>
#include <string>

#include "tools/replay/options.h"

// Before anything is made: two names of one file (two outputs, or an output
// and an input: the key script, the ghost, the track, the pictures read
// from the asset folder) give *error naming both and status 2; an output that cannot be made (its
// folder missing or not writable, a folder where a file should be) gives status 1. 0 when all is
// well.
int check_outputs(const replay_options& options, std::string* error);

// After a failure: flushes what it can and cuts a regular file back to its
// last whole line, so that a trace holds only whole rows.
void cut_to_whole_lines(std::FILE* f);
