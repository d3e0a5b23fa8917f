// vantrel-replay-window: the runner on the window's machine, which
// vantrel-replay hands --window and --record to.
#include "tools/replay/replay_main.h"

int main(int argc, char** argv) { return replay_main(argc, argv, true); }
