// vantrel-replay: the game, headless, from a key script; with --window or
// --record, the same in a window.
#include "tools/replay/replay_main.h"

int main(int argc, char** argv) { return replay_main(argc, argv, false); }
