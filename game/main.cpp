// Vantrel: one car on an icy track. No arguments, no configuration: the
// pictures come from the current directory, or the built-in ones.
#include "game/game.h"

int main() {
  run_game(nullptr);
  return 0;
}
