#include "game/game.h"
int main() { run_game(nullptr); return 0; }
