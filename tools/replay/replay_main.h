// The runner's program, built twice: vantrel-replay on the headless machine
// and vantrel-replay-window on the window's. The machine is picked at link
// time, so a headless runner asked for a window hands the whole command line
// to its window twin beside it.
#pragma once

// has_window: this program is linked with the window backend.
int replay_main(int argc, char** argv, bool has_window);
