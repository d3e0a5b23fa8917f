// A program run from the tests as a player's shell would run it: a command
// line run from a folder, with its exit status and what it wrote on standard
// output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/files.h"
#include "tests/temp_folder.h"

struct program_run {
  int status = -1;  // the exit status; 128 + the signal's number if one ended it
  std::string out, err;
};

// Runs `command` (a shell command line) with `folder` as its current folder.
inline program_run run_program(const std::string& folder, const std::string& command) {
  temp_folder captured;
  const std::string out = captured.path + "/out", err = captured.path + "/err";
  const int status = std::system(
      ("cd '" + folder + "' && " + command + " >'" + out + "' 2>'" + err + "'").c_str());
  program_run run;
  if (status != -1) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = file_text(out);
  run.err = file_text(err);
  return run;
}
